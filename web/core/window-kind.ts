export type WindowKind = 'stage' | 'operator';

export interface PageAddress {
  search: string;
  hash: string;
}

/** Plain substring tests on purpose: "?stage=12" is a stage page, "?stage=0" is not. */
export function windowKindOf(address: PageAddress): WindowKind {
  return address.hash.includes('stage') || address.search.includes('stage=1') ? 'stage' : 'operator';
}
