#pragma once

#include <optional>
#include <string_view>

#include "datalog/datalog_channels.h"

namespace kyrin {

/// The channels a comma-separated list names, each by its box label ("X Gyro"), its register's
/// constant name (XGYRO_OUT) or its value heading in the files ("X Gryo"), in any case, blanks
/// around the names ignored; "all" names every channel. Nothing when a name is unknown, and
/// then `unknown` holds it.
std::optional<ChannelSelection> ChannelsNamed(std::string_view list, std::string_view& unknown);

}  // namespace kyrin
