#include "rom_build.h"

#include <stdexcept>

#include "run_program.h"

namespace gbatest {
namespace {

void Run(const std::string& program, const std::vector<std::string>& args, const std::string& dir) {
    const testsupport::ProgramResult result = testsupport::RunProgram(program, args, dir);
    if (result.exitStatus == 0) return;
    std::string command = program;
    for (const std::string& arg : args) command += " " + arg;
    throw std::runtime_error(command + "\nended with status " + std::to_string(result.exitStatus) +
                             ":\n" + result.err + result.out);
}

}  // namespace

std::vector<std::uint8_t> BuildRom(const RomSources& sources, const std::string& buildDir) {
    const std::string target = GBA_TARGET_DIR;
    const std::string game = GBA_GAME_DIR;
    std::vector<std::string> args = {
        // The GBA's CPU; C in Thumb code, which runs fastest from the
        // cartridge's 16-bit bus, called from the ARM start-up code.
        "-mcpu=arm7tdmi", "-mthumb", "-mthumb-interwork", "-O2", "-std=c99", "-Wall", "-Wextra",
        "-Wpedantic", "-Werror", "-ffreestanding",
        // No C library: the start-up code, linker script and hardware
        // header are the starter game's; libgcc supplies division, should a
        // program need it.
        "-nostdlib", "-T", game + "/gba.ld", "-I", target, "-I", game, "-I", buildDir, "-o",
        "rom.elf"};
    for (const std::string& define : sources.defines) args.push_back("-D" + define);
    args.push_back(game + "/crt0.s");
    args.push_back(target + "/" + sources.program);
    for (const std::string& file : sources.data) args.push_back(file);
    args.push_back("-lgcc");
    Run(ARM_GCC, args, buildDir);
    Run(ARM_OBJCOPY, {"-O", "binary", "rom.elf", "rom.gba"}, buildDir);
    const std::string rom = testsupport::ReadFileBytes(buildDir + "/rom.gba");
    return std::vector<std::uint8_t>(rom.begin(), rom.end());
}

}  // namespace gbatest
