import { createConfirmSlot } from '../../core/ui/confirm-slot';

/**
 * Offers the console makes on its own while a show may be running. They never block the console:
 * the operator answers when it suits, or goes on working and leaves the notice standing.
 */
export const offerSlot = createConfirmSlot();
export const offerNotice = offerSlot.askConfirm;
