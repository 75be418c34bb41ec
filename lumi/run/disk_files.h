// Files on disk for the run: reading inputs, and a provisional output store
// that replaces a file by writing a temporary file beside it and renaming it
// over the old one. The provisional store neither syncs to disk nor removes
// its temporary file when a signal ends the program; the shared platform
// library's replacement takes its place for that.
#pragma once

#include "lumi/run/run_steps.h"

namespace lumi::run {

class DiskInputFiles : public InputFiles {
  public:
    std::vector<std::uint8_t> Read(const std::string& path) override;
    std::optional<std::vector<std::uint8_t>> ReadIfPresent(const std::string& path) override;
};

class ProvisionalOutputStore : public OutputStore {
  public:
    bool HoldsExactly(const std::string& path, std::span<const std::uint8_t> bytes) override;
    std::unique_ptr<PendingOutput> Prepare(const std::string& path,
                                           std::span<const std::uint8_t> bytes) override;
    void CreateDirectories(const std::string& directory) override;
};

}  // namespace lumi::run
