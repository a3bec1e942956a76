/*
 * Takes numbers off the front of a line's text, noting the procedure entered in the run state
 * first.
 */
#include "mesh/scan.h"

#include "mesh/job.h"

namespace marlquin {

double ParseNum(Job& job, std::string_view& currentLine) {
    job.run.CurrentProcedure = "in ParseNum";
    const char* p = currentLine.data();
    const char* const last = p + currentLine.size();
    try {
        double value = takeNumber(p, last);
        // takeNumber has moved p past the number, so the next call goes on from there.
        currentLine = {p, static_cast<std::size_t>(last - p)};
        return value;
    } catch (const NoNumberLeft&) {
        // Only this failure empties the line; other exceptions leave it unchanged.
        currentLine = {};
        throw;
    }
}

std::string_view FetchNumberFrom(Job& job, std::string_view text) {
    job.run.CurrentProcedure = "in FetchNumberFrom";
    text = trimBlanks(text);
    std::size_t size = 0;
    while (size < text.size() && isNumberChar(text[size])) ++size;
    return text.substr(0, size);
}

}  // namespace marlquin
