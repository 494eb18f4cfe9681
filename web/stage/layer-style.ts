import { cssUrl } from './css-url';

export const DEFAULT_SPLASH_COLOR = '#1e3a8a';
const VEIL = 'linear-gradient(rgba(0,0,0,0.45), rgba(0,0,0,0.45))';

/**
 * A splash's background as bound style properties, never as markup: the colour and the address
 * come from a program file. With a known image the image lies under a dark veil.
 */
export function splashBackground(color: unknown, imageAddress: string | null): Record<string, string> {
  if (imageAddress !== null) {
    return {
      backgroundImage: imageAddress ? `${VEIL}, ${cssUrl(imageAddress)}` : VEIL,
      backgroundPosition: 'center',
      backgroundSize: 'cover',
      backgroundRepeat: 'no-repeat',
      backgroundColor: '#000',
    };
  }
  return { backgroundColor: typeof color === 'string' && color !== '' ? color : DEFAULT_SPLASH_COLOR };
}
