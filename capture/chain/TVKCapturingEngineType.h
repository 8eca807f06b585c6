#pragma once

// Which capture feeds the classic pipeline.
enum TVKCapturingEngineType : int
{
    // The program's own screen capture (TVKCapturingElement).
    TVKCapturingEngineTypeOwn = 1,
    // The capture engine, basic and advanced.
    TVKCapturingEngineTypeEngineBasic = 2,
    TVKCapturingEngineTypeEngineAdvanced = 3,
};
