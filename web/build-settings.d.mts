export declare function buildDefines(): Record<string, string>;
