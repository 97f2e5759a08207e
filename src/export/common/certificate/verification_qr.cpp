#include "src/export/common/certificate/verification_qr.hpp"

#include <qrencode.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace sorvel::exporting {

Result<QrModuleGrid> build_verification_qr(std::string_view address) {
  std::string data(address);
  errno = 0;
  // The encoder picks the segment modes (runs of digits and capitals take fewer bits than bytes)
  // and the smallest version; an address holding a NUL byte can only go as bytes.
  QRcode* code =
      data.find('\0') == std::string::npos
          ? QRcode_encodeString(data.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1)
          : QRcode_encodeData(static_cast<int>(data.size()),
                              reinterpret_cast<const unsigned char*>(data.data()), 0, QR_ECLEVEL_M);
  if (!code) {
    const char* cause = errno == ERANGE ? "the address is too long for a QR code" : std::strerror(errno);
    return make_error(std::string("The verification QR code could not be built: ") + cause);
  }
  QrModuleGrid grid;
  grid.width = static_cast<std::uint32_t>(code->width);
  grid.modules.resize(static_cast<std::size_t>(grid.width) * grid.width);
  for (std::size_t i = 0; i < grid.modules.size(); ++i) grid.modules[i] = code->data[i] & 1;
  QRcode_free(code);
  return grid;
}

}  // namespace sorvel::exporting
