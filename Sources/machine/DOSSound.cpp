/*
 * A silent sound device: tones and recordings return at once, play gives 0.0, and only the volume
 * is stored.
 */
#include "DOSSound.hpp"

DOSSound::DOSSound(Clock& clock) : clock_(clock) {}

void DOSSound::tone(double, int) {}
void DOSSound::click() {}
double DOSSound::play(Recording) { return 0.0; }
void DOSSound::queue(Recording) {}
void DOSSound::playLoop(Recording) {}
void DOSSound::stop() {}
void DOSSound::stopRecordings() {}
void DOSSound::applyVolume(float v) { volume = v; }
