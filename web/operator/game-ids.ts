/** The demo game: its blocks are dropped from every program loaded from a file or page storage. */
export const DEMO_GAME_ID = 'app.tarvelo.demo-game';

/** The two-team quiz: the one game the console drives from its game control panel. */
export const TEAM_QUIZ_GAME_ID = 'app.tarvelo.team-quiz';
