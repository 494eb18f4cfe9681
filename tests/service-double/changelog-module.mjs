// The service's public version history, read by the console's update dialog without a token.

export function changelogModule({ releases = [] } = {}) {
  return () => {
    let current = releases;
    return {
      routes: [{ method: 'GET', path: '/app/changelog', handle: ({ send }) => send(200, { releases: current }) }],
      controls: {
        setChangelog(next) {
          current = next;
        },
      },
    };
  };
}
