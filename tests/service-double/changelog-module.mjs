// The release history the console's update dialog reads from the service's site.
export function changelogModule({ releases = [] } = {}) {
  return () => ({
    controls: {
      setReleases(list) {
        releases = list;
      },
    },
    routes: [{ method: 'GET', path: '/changelog', handle: ({ send }) => send(200, { releases }) }],
  });
}
