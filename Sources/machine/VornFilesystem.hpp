#pragma once
// The simulated drive C:.
#include <string>

class VornFilesystem {
public:
    VornFilesystem();
    // Deleted files come back and the label is restored.
    void reset();
};
