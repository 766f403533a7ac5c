/*
 * Derives the main window's enable table from its state and from a few facts about capture and the
 * MUX; nothing is stored between calls.
 */
#include "uilogic/main_window_state.h"

MainWindowEnables EnablesFor(MainWindowState state, const MainWindowFacts& facts)
{
    MainWindowEnables enables;
    const bool idle = state == MainWindowState::Idle;
    enables.Options = idle;
    enables.Start = idle;
    // Stop stays usable while busy and is locked only by a self-check or the no-model state.
    enables.Stop = true;
    enables.Menu.fill(idle);
    if (!idle) {
        // Busy: Capture serves the Capture-button method only; a self-check locks Capture and Stop.
        enables.Capture = facts.Method == CaptureMethod::Key;
        enables.FocusCapture = enables.Capture;
        if (state == MainWindowState::SelfCheck || state == MainWindowState::NoModel) {
            enables.Capture = false;
            enables.FocusCapture = false;
            enables.Stop = false;
        }
    }
    // Without a model everything is off except these two menu commands.
    if (state == MainWindowState::NoModel) {
        enables.Menu[kMenuModelSet] = true;
        enables.Menu[kMenuHelp] = true;
    }
    // Depends on no state: it is usable only when no worker exists and MUX is on without scanning.
    enables.ManualChannel = !facts.WorkerExists && facts.MuxOn && !facts.MuxScan;
    return enables;
}
