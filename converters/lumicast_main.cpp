// lumicast: PCX image to C header, pixel words row by row.
#include <iostream>

#include "converter_run.h"
#include "platform/arguments.h"
#include "platform/ending_signals.h"
#include "platform/key_wait.h"
#include "platform/standard_streams.h"

int main(int argc, char** argv) {
    os::EnsureStandardStreamsOpen();
    os::PrepareForEndingSignals();
    return converters::RunConverter(
        converters::ProgramArguments(argc, argv), converters::PixelOrder::Rows, "lumicast",
        {std::cout, std::cerr, os::IsConsole(os::Stream::Error)}, converters::WaitForKey);
}
