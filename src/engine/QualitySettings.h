#pragma once
// The quality settings that act on this engine: how frames are paced against the display and how
// many samples a pixel of the output gets.
//
// vSyncCount 0 paces frames by the application's target frame rate alone. 1 to 4 also hold every
// frame for N refreshes of the display: a window swaps on every N-th refresh (the GL swap
// interval), and the frame loop paces at the longer of N / refreshRate and 1 / targetFrameRate
// seconds, as a phone's display (always synced) does; a headless run keeps the same rhythm with
// the device profile's refresh rate. The default, 1, shows each frame on the next refresh.
//
// antiAliasing is the number of samples per output pixel: 0 (off), 2, 4 or 8; other values take
// the nearest lower of these (1 is off). The GL output is then drawn multisampled and resolved
// before it is shown or read back; a device offering fewer samples gives what it has.
//
// Ownership: a plain value object; Shared() is the process-wide instance. Main thread only.

namespace hearth::engine {

class QualitySettings {
public:
    static constexpr int MAX_VSYNC_COUNT = 4;
    static constexpr int MAX_SAMPLES = 8;

    static QualitySettings& Shared();
    void Reset() { *this = QualitySettings(); }

    int VSyncCount() const { return mVSyncCount; }
    // Clamped to 0..MAX_VSYNC_COUNT.
    void SetVSyncCount(int count);
    int AntiAliasing() const { return mAntiAliasing; }
    void SetAntiAliasing(int samples);
    // Raised by every change, so the renderer applies them only when they changed.
    int Revision() const { return mRevision; }

    // Seconds between frames for a display refreshing `refreshRate` times a second and a target
    // frame rate (≤ 0: none); 0 means unpaced.
    double FrameInterval(int refreshRate, int targetFrameRate) const;

private:
    int mVSyncCount = 1;
    int mAntiAliasing = 0;
    int mRevision = 0;
};

}  // namespace hearth::engine
