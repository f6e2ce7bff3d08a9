#pragma once
// CheckReport: what the publisher's check of a catalogue found, one finding per fault.
//
// An error is something the app would refuse or fail on (a file it cannot read, a package it
// will not install, a manifest it stops reading); a warning is something it copes with that the
// publisher should still see (a photo that will be scaled down, a tour photo no hotspot reaches).
// Every finding names what it belongs to (the catalogue, a channel or a content, by id) and the
// file, and it prints as one line:
//   error: content 103: packages/old-town-tour.zip (old-town-tour/tour-square.json): hotspot 1 ...
//
// Plain values; any thread.

#include <string>
#include <vector>

namespace vr360::server::check {

enum class Severity { Error, Warning };

struct CheckFinding {
    Severity severity = Severity::Error;
    std::string subject;  // "catalogue", "channel 2", "content 103"
    std::string file;     // relative to the catalogue directory
    std::string inner;    // a file inside the package, or a JSON path inside catalogue.json
    std::string message;
};

struct CheckReport {
    std::vector<CheckFinding> findings;
    int channels = 0;
    int contents = 0;
    int remoteFiles = 0;  // absolute URLs: not on this machine, so not checked

    int Errors() const;
    int Warnings() const;
    void Add(Severity severity, std::string subject, std::string file, std::string inner, std::string message);
};

// The finding as one line (no newline): control bytes, backslashes and quotes in its subject
// and file names are escaped (\xNN, \\, \"); the message quotes the names it holds itself.
std::string FindingLine(const CheckFinding& finding);
// "check: 2 errors, 1 warning in 3 channels and 12 contents" (and the remote files not checked).
std::string SummaryLine(const CheckReport& report);

}  // namespace vr360::server::check
