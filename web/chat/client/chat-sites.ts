import { SERVICE_ORIGIN } from '../../core/api/service-origin';

/** The service's site as the audience reads it on the closing screen. */
export const SITE_ADDRESS = new URL(SERVICE_ORIGIN).host;

/** Where guests write when a chat's card names no page of its own. */
export const BUILT_IN_GUEST_PAGE = `${SERVICE_ORIGIN}/chat`;
