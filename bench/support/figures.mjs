// Figures the host benchmarks report: percentiles of samples and the machine's load beside them.
import { cpus, loadavg } from 'node:os';

/** The p-th percentile (0 to 100) of the samples, by nearest rank. */
export function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil((sorted.length * p) / 100) - 1))];
}

export const median = (values) => percentile(values, 50);

/** The machine is shared: every figure is printed with the load it was taken under. */
export const machineLoad = () => `load ${loadavg()[0].toFixed(1)} on ${cpus().length} processors`;
