// The release area of the online service double: the update manifest and its archives, served
// outside "/api/v1" as the update facility asks for them. `offerUpdate` chooses what is on offer.
import { handleUpdates } from './updates.mjs';

/**
 * `release` comes from `makeRelease`; `runningVersion` is the version an offer of "current" names;
 * `pieceDelayMs` spaces out the pieces of an archive; `trickle` sends it two bytes a second.
 */
export function updatesModule({ release, runningVersion, offer = 'release', pieceDelayMs = 0, trickle = false }) {
  return (ctx) => {
    const state = { release, runningVersion, offer, pieceDelayMs, trickle, archiveRequests: 0 };
    const serve = ({ req, res, send }) => {
      if (!handleUpdates(req, res, state, ctx.origin)) send(404, { message: 'Не найдено' });
    };
    return {
      routes: [
        { method: 'GET', root: true, path: '/downloads/latest.json', handle: serve },
        { method: 'GET', root: true, path: '/downloads/:file', handle: serve },
      ],
      controls: {
        /** "release", "tampered" or "current". */
        offerUpdate(next) {
          state.offer = next;
        },
        /** How many times an archive was asked for. */
        archiveRequests() {
          return state.archiveRequests;
        },
      },
    };
  };
}
