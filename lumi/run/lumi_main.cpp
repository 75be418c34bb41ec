// lumi: PNG, BMP and PCX images to GBA data. The run is in lumi_run.cpp; this
// file connects it to the readers, the conversion, the writers and the disk.
#include <iostream>
#include <string>
#include <vector>

#include "lumi/run/disk_files.h"
#include "lumi/run/lumi_run.h"
// The parts the steps come from. The names of the writers' entry points are
// the ones this file was written against; adjust them here if they differ.
#include "lumi/gba/convert_image.h"
#include "lumi/readers/read_image.h"
#include "lumi/writers/writers.h"

namespace {

lumi::run::ConversionSteps BuiltInSteps() {
    lumi::run::ConversionSteps steps;
    steps.read = [](std::span<const std::uint8_t> bytes, lumi::Warnings& warnings) {
        return lumi::ReadImage(bytes, warnings);
    };
    steps.convert = [](const lumi::Image& image, const lumi::ConversionOptions& options,
                       lumi::Warnings& warnings) {
        return lumi::ConvertImage(image, options, warnings);
    };
    steps.write = [](const lumi::ConvertedAsset& asset, const std::string& base,
                     lumi::run::OutputFormat format) {
        return lumi::WriteOutputs(asset, base, format);
    };
    steps.writeDepfile = [](const std::vector<lumi::run::DepfileRule>& rules) {
        return lumi::WriteDepfile(rules);
    };
    return steps;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const lumi::run::ConversionSteps steps = BuiltInSteps();
    lumi::run::DiskInputFiles inputs;
    lumi::run::ProvisionalOutputStore outputs;
    return lumi::run::RunLumi(args, {steps, inputs, outputs, std::cout, std::cerr});
}
