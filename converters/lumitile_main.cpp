// lumitile: PCX image to C header, pixel words in 8x8 tile order.
#include <iostream>

#include "converter_run.h"
#include "platform/key_wait.h"

int main(int argc, char** argv) {
    return converters::RunConverter({argv + (argc > 0 ? 1 : 0), argv + argc},
                                    converters::PixelOrder::Tiles, "lumitile",
                                    {std::cout, std::cerr}, converters::WaitForKey);
}
