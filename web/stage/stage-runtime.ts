import { createLocalRepositories } from '../core/repos/local-repositories';
import { ShowRuntime } from '../core/show/runtime';

/** The stage's own rendering runtime over fresh repositories holding the demo content. */
export function createStageRuntime(): ShowRuntime {
  return new ShowRuntime(createLocalRepositories());
}
