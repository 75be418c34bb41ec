#include "emulator_frame.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <stdexcept>

extern "C" {
#include <mgba-util/vfs.h>
#include <mgba/core/core.h>
#include <mgba/core/log.h>
#include <mgba/gba/core.h>
}

namespace gbatest {
namespace {

// The word and value of gba.h's TEST_STATUS and PICTURE_SHOWN.
constexpr std::uint32_t kStatusAddress = 0x0203FFFC;
constexpr std::uint32_t kPictureShown = 0x4E574F53;

// mGBA reports through one process-wide logger. This one keeps warnings and
// errors for the failure messages and drops the rest (debug and info output
// about the BIOS calls), so a passing run prints nothing.
struct CollectingLogger {
    mLogger base{};  // first member: mGBA hands back a pointer to it
    std::string text;
};

void CollectMessage(mLogger* logger, int category, mLogLevel level, const char* format,
                    va_list args) {
    if (!(level & (mLOG_FATAL | mLOG_ERROR | mLOG_WARN | mLOG_GAME_ERROR))) return;
    char message[512];
    std::vsnprintf(message, sizeof message, format, args);
    auto* collecting = reinterpret_cast<CollectingLogger*>(logger);
    collecting->text += std::string(mLogCategoryName(category)) + ": " + message + "\n";
}

// The configuration belongs to the caller: the core's deinit leaves it.
struct CoreDeleter {
    void operator()(mCore* core) const {
        mCoreConfigDeinit(&core->config);
        core->deinit(core);
    }
};

// The core's 32-bit colour (each 5-bit channel widened to 8 bits: red in
// bits 0-7, green 8-15, blue 16-23) back to the 15-bit colour it came from.
std::uint16_t FifteenBit(color_t colour) {
    const std::uint32_t value = colour;
    const std::uint32_t red = (value >> 3) & 31;
    const std::uint32_t green = (value >> 11) & 31;
    const std::uint32_t blue = (value >> 19) & 31;
    return static_cast<std::uint16_t>(red | green << 5 | blue << 10);
}

// A GBA core with a ROM loaded and reset, drawing into its own buffer.
class LoadedCore {
  public:
    explicit LoadedCore(std::span<const std::uint8_t> rom) : loggerInUse_(logger_) {
        static_assert(sizeof(color_t) == 4, "the core must be built with 32-bit colour");
        mCore* created = GBACoreCreate();
        if (!created || !created->init(created)) throw std::runtime_error("mGBA: no GBA core");
        // A configuration of defaults only: nothing is read from the user's
        // files, so no BIOS image is loaded and the core's own BIOS routines
        // answer the programs' calls, the same on every machine.
        mCoreInitConfig(created, nullptr);
        core_.reset(created);

        unsigned width = 0;
        unsigned height = 0;
        core_->desiredVideoDimensions(core_.get(), &width, &height);
        if (width != kScreenWidth || height != kScreenHeight)
            throw std::runtime_error("mGBA: unexpected screen size " + std::to_string(width) + "x" +
                                     std::to_string(height));
        video_.resize(static_cast<std::size_t>(width) * height);
        core_->setVideoBuffer(core_.get(), video_.data(), width);

        // The core takes the file and closes it when the ROM is unloaded.
        VFile* file = VFileFromConstMemory(rom.data(), rom.size());
        if (!file || !core_->loadROM(core_.get(), file)) {
            if (file) file->close(file);
            throw std::runtime_error("mGBA could not load the ROM");
        }
        core_->reset(core_.get());
    }
    ~LoadedCore() { core_->unloadROM(core_.get()); }
    LoadedCore(const LoadedCore&) = delete;
    LoadedCore& operator=(const LoadedCore&) = delete;

    void RunFrame() { core_->runFrame(core_.get()); }
    std::uint32_t Read32(std::uint32_t address) { return core_->busRead32(core_.get(), address); }
    Frame Screen() const {
        Frame frame;
        frame.pixels.reserve(video_.size());
        for (color_t colour : video_) frame.pixels.push_back(FifteenBit(colour));
        return frame;
    }
    const std::string& Log() const { return logger_.text; }

  private:
    // The process-wide logger is this core's from before the core is made
    // until after it is gone, whether or not the loading succeeds.
    struct LoggerInUse {
        explicit LoggerInUse(CollectingLogger& logger) {
            logger.base.log = CollectMessage;
            mLogSetDefaultLogger(&logger.base);
        }
        ~LoggerInUse() { mLogSetDefaultLogger(nullptr); }
    };
    CollectingLogger logger_;
    LoggerInUse loggerInUse_;
    std::unique_ptr<mCore, CoreDeleter> core_;
    std::vector<color_t> video_;
};

}  // namespace

EmulatorRun RunUntilShown(std::span<const std::uint8_t> rom, unsigned frameLimit) {
    LoadedCore core(rom);
    EmulatorRun run;
    while (core.Read32(kStatusAddress) != kPictureShown) {
        if (run.framesUntilShown == frameLimit)
            throw std::runtime_error("the program did not show its picture within " +
                                     std::to_string(frameLimit) + " frames\n" + core.Log());
        core.RunFrame();
        ++run.framesUntilShown;
    }
    core.RunFrame();
    run.frame = core.Screen();
    run.log = core.Log();
    return run;
}

EmulatorFrames RunFrames(std::span<const std::uint8_t> rom, unsigned count) {
    LoadedCore core(rom);
    EmulatorFrames run;
    for (unsigned k = 0; k < count; ++k) {
        core.RunFrame();
        run.frames.push_back(core.Screen());
    }
    run.log = core.Log();
    return run;
}

}  // namespace gbatest
