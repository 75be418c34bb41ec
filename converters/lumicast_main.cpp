// lumicast: PCX image to C header, pixel words row by row.
#include <iostream>

#include "converter_run.h"
#include "platform/ending_signals.h"
#include "platform/key_wait.h"
#include "platform/program_arguments.h"
#include "platform/standard_streams.h"

int main(int argc, char** argv) {
    os::EnsureStandardStreamsOpen();
    os::PrepareForEndingSignals();
    return converters::RunConverter(os::ProgramArguments(argc, argv, os::CommandLineText::CodePage),
                                    converters::PixelOrder::Rows, "lumicast",
                                    {std::cout, std::cerr, os::IsConsole(os::Stream::Error)},
                                    [] { os::WaitForKey(os::KeyWait::LeaveKeyForShell); });
}
