// The text layer's two start-up steps, internal to the library.
#pragma once

#include <zeph/text_io.hpp>

namespace zeph {

/// First start-up step: initial values for the three standard records and
/// the current files set to them.
void text_layer_start_up_records();
/// Second start-up step: fills the standard records over `streams`, chains
/// them (the list then reads error, output, input) and makes standard
/// output and standard error unbuffered.
void text_layer_start_up_files(const standard_streams& streams = {});

}  // namespace zeph
