// Fuzz target: the reading of what the Assimp children and the modeller hand
// each other (models, failures, sizes, exported files), on arbitrary bytes. A transfer that is
// taken must hold only what the save and the session can use (transfer_checks.h), and
// encoding it again must give the very bytes that were read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "meshio/model_transfer.h"
#include "transfer_checks.h"

namespace {

constexpr TransferLimits limits{5000, 10000, 4096};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto transfer = decodeModelTransfer(bytes, limits);
  if (!transfer) return 0;
  std::string again;
  switch (transfer->kind) {
    case TransferKind::Model:
      checkTransferModel(*transfer, limits);
      if (transfer->reason.size() > maxTransferText) failTransfer("note length");
      again = encodeModelTransfer(transfer->mesh, transfer->scene, transfer->reason);
      break;
    case TransferKind::Files: {
      std::uint64_t total = 0;
      if (transfer->files.size() > maxTransferFiles) failTransfer("file count");
      for (const TransferFile& file : transfer->files) {
        if (file.name.empty() || file.name.size() > maxTransferFileName) failTransfer("file name");
        total += file.bytes.size();
      }
      if (total > limits.maxFileBytes) failTransfer("file bytes beyond the limit");
      again = encodeFiles(transfer->files);
      break;
    }
    case TransferKind::Failure:
      if (transfer->reason.size() > maxTransferText) failTransfer("reason length");
      again = encodeFailure(transfer->reason);
      break;
    case TransferKind::TooBig:
      // A model header beyond the limits is refused unread: no encoding to compare.
      if (transfer->vertexCount <= limits.maxVertices &&
          transfer->triangleCount <= limits.maxTriangles) {
        again = encodeTooBig(transfer->vertexCount, transfer->triangleCount);
      } else {
        return 0;
      }
      break;
  }
  if (again != bytes) failTransfer("encoding again gives other bytes");
  return 0;
}
