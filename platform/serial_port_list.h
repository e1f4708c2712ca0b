#pragma once
// The serial ports of this machine as sysfs and /dev show them, with what a
// person needs to tell them apart: the USB adapter's maker and product, the
// UART kind and I/O address of a built-in port, the stable /dev/serial/by-id
// name.
#include <string>
#include <vector>

namespace vrx::platform {

// Where the listing looks; tests point both at a folder of their own.
struct SerialPortScan {
  std::string sysClassTty = "/sys/class/tty";
  std::string devDir = "/dev";
};

struct SerialPortInfo {
  std::string path;  // devDir + "/ttyUSB0"
  // "FTDI FT232R USB UART", "USB 0403:6001" when the adapter names nothing,
  // "16550A UART, I/O 0x3F8" for a built-in port; empty when sysfs says
  // nothing more.
  std::string description;
  // devDir + "/serial/by-id/..." naming the same device (a name that survives
  // re-plugging and a change of the ttyUSB number), or empty.
  std::string byId;
};

// The serial ports in the order COM numbers are given to them: first the
// built-in UARTs (ttyS<n> whose sysfs "type" is not 0, i.e. a UART answered
// at that address), then USB adapters ttyUSB<n>, then ttyACM<n>, each group
// by number. Only names with a device node are listed.
std::vector<SerialPortInfo> DescribeSerialPorts(const SerialPortScan& where = {});

// The paths of DescribeSerialPorts, in its order.
std::vector<std::string> ListSerialPorts(const SerialPortScan& where = {});

// Whether path names the listed port: its path, its by-id name, or any
// other link that leads to the same device node.
bool SamePort(const std::string& path, const SerialPortInfo& port);

}  // namespace vrx::platform
