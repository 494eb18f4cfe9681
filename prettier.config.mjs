// Our Node programs outside web/ are laid out as the pages are.
export { default } from './web/prettier.config.js';
