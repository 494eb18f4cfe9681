declare const __TARVELO_VERSION__: string;

/** The release number; the build takes it from the project's one VERSION file. */
export const APP_VERSION: string = __TARVELO_VERSION__;
