// Kill points: named step boundaries of the programs' sequences, where a
// test build ends the program abruptly, as a power cut or a task manager
// would, to show that every step leaves a state the next run finishes.
//
// Only the test variants of the programs (Uninst-killpoints.exe and the
// setup programs made with KILL_POINTS, cmake/windows-tests.cmake) are
// compiled with WRENFIELD_KILL_POINTS. Everywhere else KILL_POINT is
// nothing: the shipped programs hold not a byte of it.
//
// KILL_POINT("log in place") ends the process when the environment variable
// WRENFIELD_KILL_AT names that step, or "log in place#3" for its third
// passage. The process ends through TerminateProcess on itself with exit
// code 0 (what Wine reports for a process killed from outside), after it
// signals the event "WrenfieldKillPointReached" where a test made one: the
// test learns that the step was reached, also of a process it did not start.
#pragma once

#ifdef WRENFIELD_KILL_POINTS
void KillPoint(const char* step);
#define KILL_POINT(step) KillPoint(step)
#else
#define KILL_POINT(step) ((void)0)
#endif
