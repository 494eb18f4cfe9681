/** The online service's built-in base address, until a sync brings the operator's. */
export const BUILT_IN_API_BASE = `${import.meta.env.VITE_TARVELO_SERVICE_ORIGIN ?? 'https://service.tarvelo.example'}/api/v1`;
