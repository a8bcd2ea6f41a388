// The whole public interface of the library in one include: named failures,
// faults as failures, text files, real-number output, library start-up and
// shutdown, and the version.
#pragma once

#include <zeph/failure.hpp>
#include <zeph/fault_scope.hpp>
#include <zeph/image.hpp>
#include <zeph/library.hpp>
#include <zeph/real_io.hpp>
#include <zeph/text_io.hpp>
#include <zeph/version.hpp>
