declare const __TARVELO_SERVICE_ORIGIN__: string;

/** The online service's origin, fixed when the application is built. */
export const SERVICE_ORIGIN: string = __TARVELO_SERVICE_ORIGIN__;

/** The service's built-in base address; a page address or the operator's sync may override it. */
export const BUILT_IN_API_BASE = `${SERVICE_ORIGIN}/api/v1`;
