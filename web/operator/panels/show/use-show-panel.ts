import { computed } from 'vue';
import { useEmergencyStore } from '../../stores/emergency';
import { useBuilderStore } from '../../stores/builder';
import { useProgramStore } from '../../stores/program';
import { useStageLinkStore } from '../../stores/stage-link';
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

  const primary = computed(() => primaryActionOf({ overlay: program.overlay, showRunning: program.showRunning }));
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
