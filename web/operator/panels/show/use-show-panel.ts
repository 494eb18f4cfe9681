import { computed } from 'vue';
import { useEmergencyStore } from '../../stores/emergency';
import { useBuilderStore } from '../../stores/builder';
import { useProgramStore } from '../../stores/program';
import { useStageLinkStore } from '../../stores/stage-link';
import { POSITION_HELD_TITLE, useStagePositionStore } from '../../stores/stage-position';
import { primaryActionOf } from './primary-action';
import { useConsoleStepsStore } from '../../console-steps';

/** The sound button's title; it always toggles the program channel's own mute. */
const SOUND_TITLES = {
  on: 'Выключить звук программы',
  muted: 'Включить звук программы',
  soloed: 'Программу не слышно: включено solo другого канала в микшере',
} as const;

/** What the show panel shows and does; the component only draws it. */
export function useShowPanel() {
  const { steps } = useConsoleStepsStore();
  const program = useProgramStore();
  const link = useStageLinkStore();
  const emergency = useEmergencyStore();
  const position = useStagePositionStore();

  const primary = computed(() => primaryActionOf({ overlay: program.overlay, showRunning: program.showRunning }));
  // While the console learns what the stage shows, the controls that move the show say so.
  const held = computed(() => position.held);
  const primaryHint = computed(() => (held.value ? POSITION_HELD_TITLE : primary.value.hint));
  const stepButtons = [
    { id: 'step-back', label: 'Предыдущий блок', icon: 'prev', run: () => program.back() },
    { id: 'step-next', label: 'Следующий блок', icon: 'next', run: () => program.next() },
    { id: 'step-repeat', label: 'Повтор блока', icon: 'repeat', run: () => program.dispatchCommand('repeat') },
  ] as const;
  const overlayActive = computed(() => program.overlay !== 'none');
  const blackScreenOn = computed(() => program.overlay === 'black');
  const sound = computed(() => steps.programSound());
  const soundMuted = computed(() => sound.value !== 'on');
  const soundTitle = computed(() => SOUND_TITLES[sound.value]);

  function runPrimary(): Promise<void> | void {
    switch (primary.value.kind) {
      case 'resumeEmergency':
        return steps.resumeAfterEmergency();
      case 'resumeBlack':
        return emergency.resumeAfterBlack();
      case 'stop':
        return program.dispatchCommand('stop');
      case 'start':
        return program.dispatchCommand('start');
    }
  }

  return {
    program,
    link,
    emergency,
    primary,
    held,
    primaryHint,
    heldTitle: POSITION_HELD_TITLE,
    stepButtons,
    overlayActive,
    blackScreenOn,
    soundMuted,
    soundTitle,
    runPrimary,
    blackScreen: () => program.dispatchCommand('blackScreen'),
    reconnect: () => link.reconnectStage(),
    toggleEmergency: () => emergency.toggleEmergency(),
    toggleSettings: () => (emergency.emergencySettingsOpen = !emergency.emergencySettingsOpen),
    toggleSound: () => steps.toggleProgramSound(),
    openBuilder: () => useBuilderStore().openBuilder(),
  };
}
