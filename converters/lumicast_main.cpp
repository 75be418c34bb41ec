// lumicast: PCX image to C header, pixel words row by row.
#include <iostream>

#include "converter_run.h"
#include "platform/key_wait.h"

int main(int argc, char** argv) {
    return converters::RunConverter({argv + (argc > 0 ? 1 : 0), argv + argc},
                                    converters::PixelOrder::Rows, "lumicast",
                                    {std::cout, std::cerr}, converters::WaitForKey);
}
