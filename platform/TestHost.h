#pragma once

// Starts the toolkit for a test program: the offscreen platform and one application object
// that lives until the program ends. Tests call it once from their main.
void StartTestHost(int& argc, char** argv);

// Runs pending toolkit events for at most MaxMilliseconds (tests waiting for a condition).
void PumpTestEvents(int MaxMilliseconds);
