#include "registers/register_units.h"

#include "registers/register_table.h"

namespace kyrin {

std::string_view RegisterUnit(int index) {
    switch (index) {
        case SUPPLY_OUT:
            return "V";
        case XGYRO_OUT:
        case YGYRO_OUT:
        case ZGYRO_OUT:
        case XGYRO_OFF:
        case YGYRO_OFF:
        case ZGYRO_OFF:
            return "deg/sec";
        case XACCL_OUT:
        case YACCL_OUT:
        case ZACCL_OUT:
        case XACCL_OFF:
        case YACCL_OFF:
        case ZACCL_OFF:
            return "g";
        case XMAGN_OUT:
        case YMAGN_OUT:
        case ZMAGN_OUT:
        case XMAGN_HIF:
        case YMAGN_HIF:
        case ZMAGN_HIF:
            return "mG";
        case TEMP_OUT:
            return "degC";
        case XMAGN_SIF:
        case YMAGN_SIF:
        case ZMAGN_SIF:
            return "Lsb";
        default:
            return {};
    }
}

}  // namespace kyrin
