/*
 * Turns the findings a check gathers into totals and printed text. The error and warning counts
 * are worked out from the list each time they are asked for, so findings appended straight to the
 * vector, without Add, are counted too. FindingLine and SummaryLine return their text without a
 * newline and leave the printing to the caller.
 */
#include "server/check/CheckReport.h"

#include <algorithm>

#include "engine/storage/SafeName.h"

namespace vr360::server::check {
namespace {

// Names from the catalogue escaped as SafeName::Quote does, without the quotes, so that no id
// or file name can break or forge a finding's line.
std::string Printable(const std::string& text) {
    const std::string quoted = SafeName::Quote(text);
    // Cutting one character off each end relies on Quote returning at least its two quote marks,
    // even for an empty name.
    return quoted.substr(1, quoted.size() - 2);
}

std::string Counted(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

int CheckReport::Errors() const {
    return static_cast<int>(std::count_if(findings.begin(), findings.end(),
                                          [](const CheckFinding& f) { return f.severity == Severity::Error; }));
}

// Whatever is not an error counts as a warning, so a third severity would land here too.
int CheckReport::Warnings() const { return static_cast<int>(findings.size()) - Errors(); }

void CheckReport::Add(Severity severity, std::string subject, std::string file, std::string inner, std::string message) {
    findings.push_back({severity, std::move(subject), std::move(file), std::move(inner), std::move(message)});
}

std::string FindingLine(const CheckFinding& finding) {
    std::string line = finding.severity == Severity::Error ? "error: " : "warning: ";
    line += Printable(finding.subject);
    if (!finding.file.empty()) {
        line += ": " + Printable(finding.file);
        if (!finding.inner.empty()) line += " (" + Printable(finding.inner) + ")";
    } else if (!finding.inner.empty()) {
        line += ": " + Printable(finding.inner);
    }
    line += ": " + finding.message;
    return line;
}

std::string SummaryLine(const CheckReport& report) {
    std::string line = "check: ";
    if (report.findings.empty()) {
        line += "no problems";
    } else {
        line += Counted(report.Errors(), "error", "errors") + ", " + Counted(report.Warnings(), "warning", "warnings");
    }
    line += " in " + Counted(report.channels, "channel", "channels") + " and " +
            Counted(report.contents, "content", "contents");
    // With one error, one channel, three contents and two remote files the whole line reads
    // "check: 1 error, 0 warnings in 1 channel and 3 contents; 2 remote URLs not checked".
    if (report.remoteFiles > 0)
        line += "; " + Counted(report.remoteFiles, "remote URL", "remote URLs") + " not checked";
    return line;
}

}  // namespace vr360::server::check
