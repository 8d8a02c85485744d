/*
 * Builds the whole register listing as one tab-separated text, reading the sensor row by row while
 * the lines are put together.
 */
#include "configuration/register_listing.h"

#include "base/conversions.h"
#include "base/number_format.h"

namespace kyrin {

std::string BuildRegisterListing(RegisterAccess& access, const RegisterTable& table, char decimalSeparator) {
    const std::string tab = "\t";
    const std::string crlf = "\r\n";
    std::string text = "Name" + tab + tab + "Addr" + tab + "hexValue" + tab + "   decValue" + crlf;
    text += std::string(20, '-') + tab + std::string(9, '-') + tab + std::string(9, '-') + tab + "   " +
            std::string(9, '-') + crlf;
    const std::string zeroValue = FormatNumber(0.0, "0.0####", decimalSeparator);
    for (int16_t r = 0; r <= table.LastRegisterIndex; ++r) {
        const RegisterEntry& row = table.Rows[static_cast<size_t>(r)];
        // Called for reserved and unreadable rows too; the result is used only where neither
        // applies.
        const RegisterReading read = access.ReadRegister(r);
        std::string name;
        std::string word = "0x0000";
        std::string value = zeroValue;
        if (row.Hidden) {
            name = "reserved";
        } else {
            name = row.Label;
            // For a label of blanks only, npos + 1 wraps to 0 and the whole name is erased.
            name.erase(name.find_last_not_of(' ') + 1);
            // With tab stops every eight columns, a one-letter name ends at 12 characters instead
            // of 7, so its tab reaches column 16 like a five-letter name's.
            if (name.size() < 5) name += "     ";
            // A row that cannot be read keeps 0x0000 and 0.0.
            if (row.ReadFlag) {
                word = WordToHex(read.Value);
                value = FormatNumber(read.Scaled, "0.0####", decimalSeparator);
            }
        }
        text += name + "      " + tab + WordToHex(row.BaseAddr) + tab + word + tab + "   " + value + crlf;
    }
    return text;
}

}  // namespace kyrin
