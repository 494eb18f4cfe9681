import type { PlayerPrefs } from './player-prefs';
import type { Playlist, PlayerTrack } from './player-track';
import type { EnqueueInput } from './queue-edits';

export interface MusicEngineState extends PlayerPrefs {
  queue: PlayerTrack[];
  currentIndex: number;
  isPlaying: boolean;
  error: string | null;
  currentTime: number;
  duration: number;
  playlists: Playlist[];
  history: string[];
}

export interface MusicEngine extends MusicEngineState {
  setQueue(tracks: readonly PlayerTrack[]): void;
  playTracks(tracks: readonly PlayerTrack[], startId?: string): Promise<void>;
  playIndex(index: number): Promise<void>;
  play(): Promise<void>;
  pause(): void;
  togglePlay(): Promise<void>;
  next(): Promise<void>;
  prev(): Promise<void>;
  seek(seconds: number): void;
  setVolume(volume: number): void;
  setMuted(muted: boolean): void;
  cycleRepeat(): void;
  toggleShuffle(): void;
  setCrossfade(seconds: number): void;
  setRate(rate: number): void;
  setEqEnabled(enabled: boolean): void;
  setEqGain(band: number, db: number): void;
  applyEqPreset(name: string): void;
  enqueue(tracks: EnqueueInput, next?: boolean): void;
  removeFromQueue(index: number): void;
  moveInQueue(from: number, to: number): void;
  getSpectrum(): Uint8Array | null;
  getAnalyser(): AnalyserNode | null;
  getPeaks(track: PlayerTrack, buckets?: number): Promise<number[]>;
  setLibrary(tracks: readonly PlayerTrack[]): void;
  loadPlaylists(): void;
  createPlaylist(name: string): Playlist;
  renamePlaylist(id: string, name: string): void;
  deletePlaylist(id: string): void;
  addTrackToPlaylist(id: string, trackId: string): void;
  removeTrackFromPlaylist(id: string, trackId: string): void;
  dispose(): void;
}
