// The whole public interface of the library in one include: named failures,
// text files, real-number output, and library start-up and shutdown.
#pragma once

#include "failure.hpp"
#include "image.hpp"
#include "library.hpp"
#include "real_io.hpp"
#include "text_io.hpp"
