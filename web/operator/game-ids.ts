/** The demo game: its blocks are dropped from every program loaded from a file or page storage. */
export const DEMO_GAME_ID = 'app.tarvelo.demo-game';
