/**
 * The program sync as the operator sends it to the stage. Without a program (`show` null) the stage
 * loads the one with that id from its own repositories, which hold the demo show.
 */
export const showLoaded = ({ id, title }, index, show = null, mediaPaths = {}) => ({
  command: 'tarvelo:showLoaded',
  payload: {
    showId: id,
    title,
    show,
    index,
    phase: 'active',
    mediaPaths,
    emergencySplash: { mediaId: '', kind: '', loop: true, title: 'Техническая пауза', subtitle: 'Скоро продолжим' },
    overlay: 'none',
    apiBase: 'https://service.example/api/v1',
    renderProfile: 'auto',
  },
});
