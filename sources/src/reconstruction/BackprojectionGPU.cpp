// GPU back-projection: the same slabs, row windows and sums as the CPU path,
// with the voxel loop as a CUDA kernel reading a layered texture of the rows a
// slab reaches, at most 2048 projections per texture.

#include "AttenuationScale.h"
#include "BackprojectionKernelCPU.h"
#include "BackprojectionPlan.h"
#include "GpuResources.cuh"
#include "RawFloatFile.h"
#include "Reconstruction.h"
#include "ReconstructionGpu.h"
#include "ReconstructionKernels.h"

#include "common/core/Errors.h"
#include "common/core/Log.h"

#include <boost/filesystem.hpp>

#include <cstdio>
#include <ostream>

namespace recon {

namespace {

const char* const kFunction = "Reconstruction::backprojectionGPU";

// One batch's rows in a layered array, read through a texture object that
// returns 0 outside the array and the nearest texel inside it.
class LayeredRows {
public:
  // The CUDA calls here throw nothing: an error stays pending for the checkLastError that follows
  // construction in backprojectBatch. If the array cannot be made, texture_ stays 0 and the
  // destructor skips both handles.
  LayeredRows(int width, int nRows, int layers) {
    const cudaChannelFormatDesc format = cudaCreateChannelDesc<float>();
    cudaMalloc3DArray(&array_, &format, make_cudaExtent(size_t(width), size_t(nRows), size_t(layers)),
                      cudaArrayLayered);
    cudaResourceDesc resource{};
    resource.resType = cudaResourceTypeArray;
    resource.res.array.array = array_;
    cudaTextureDesc description{};
    description.addressMode[0] = cudaAddressModeBorder;
    description.addressMode[1] = cudaAddressModeBorder;
    description.filterMode = cudaFilterModePoint;
    description.readMode = cudaReadModeElementType;
    description.normalizedCoords = 0;
    if (array_) cudaCreateTextureObject(&texture_, &resource, &description, nullptr);
  }
  // The kernel reading the texture may still run: wait for it first.
  ~LayeredRows() {
    cudaDeviceSynchronize();
    if (texture_) cudaDestroyTextureObject(texture_);
    if (array_) cudaFreeArray(array_);
  }
  LayeredRows(const LayeredRows&) = delete;
  LayeredRows& operator=(const LayeredRows&) = delete;

  void upload(const float* rows, int width, int nRows, int layers) {
    cudaMemcpy3DParms copy{};
    // The pitch is in bytes, the next two sizes in values; rows and layers lie packed, without
    // padding, as backprojectBatch fills them.
    copy.srcPtr = make_cudaPitchedPtr(const_cast<float*>(rows), size_t(width) * 4, size_t(width), size_t(nRows));
    copy.dstArray = array_;
    // Covers just the layers of this batch, which can be fewer than the array has.
    copy.extent = make_cudaExtent(size_t(width), size_t(nRows), size_t(layers));
    copy.kind = cudaMemcpyHostToDevice;
    cudaMemcpy3D(&copy);
  }
  unsigned long long texture() const { return texture_; }

private:
  cudaArray_t array_ = nullptr;
  cudaTextureObject_t texture_ = 0;
};

// run sets the slabs and fills the two device buffers once; writeSlab then takes a slab from
// zeroing through backprojectSlab and its batches to the scaled bytes in the stream. False from
// backprojectSlab or backprojectBatch means the slab is not written.
class GpuBackprojection {
public:
  explicit GpuBackprojection(Reconstruction& engine) : e_(engine) {}
  void run();

private:
  bool allocate();
  void writeSlab(int64_t z0, int64_t depth, std::ostream& out);
  bool backprojectSlab(int64_t z0, int64_t depth);
  bool backprojectBatch(const RowWindow& window, int64_t z0, int64_t depth, int64_t p0, int64_t count,
                        int64_t layers);
  float* slab() const { return static_cast<float*>(slab_.get()); }

  Reconstruction& e_;
  BatchSplit slabs_;
  kvr::DeviceBuffer slab_, matrices_;
};

bool GpuBackprojection::allocate() {
  const RunControl& control = e_.runControl();
  const size_t slabBytes = size_t(slabs_.size) * size_t(e_.volumeSizeX) * size_t(e_.volumeSizeY) * 4;
  slab_ = gpu::allocate(kFunction, "the volume slab", slabBytes, control);
  const std::vector<ProjectionMatrix> all = toProjectionMatrices(e_.matrices, 0, size_t(e_.nProjections));
  const size_t matrixBytes = all.size() * sizeof(ProjectionMatrix);
  // matrices_ stays empty when the slab could not be had, so the one test below covers both
  // buffers.
  if (slab_) matrices_ = gpu::allocate(kFunction, "the projection matrices", matrixBytes, control);
  if (!matrices_) return false;
  cudaMemcpy(matrices_.get(), all.data(), matrixBytes, cudaMemcpyHostToDevice);
  gpu::checkLastError(kFunction, __FILE__, __LINE__);
  return true;
}

void GpuBackprojection::run() {
  // Comes first: CUDA allocates and launches on the host thread's current device.
  kvr::selectDevice(e_.gpuId);
  slabs_ = sliceBatches(e_.volumeSizeX, e_.volumeSizeY, e_.volumeSizeZ);
  KVR_LOG(debug) << "========== GPU reconstruction - Backprojection ============";
  KVR_LOG(debug) << "\tNumber of slice batches:" << slabs_.count << " Batch size:" << slabs_.size;
  e_.logBackprojectionGeometry();
  // Leaves before the writer is called, so no volume is touched.
  if (!allocate()) return;

  e_.startProgress(int(slabs_.count), "Backprojection GPU - " + kvr::currentDeviceText());
  e_.volumeWritten = writeVolumeAtomically(
      kFunction, e_.volumePath(),
      [this](std::ostream& out) {
        for (int64_t b = 0; b < slabs_.count && !e_.isCanceled(); ++b) writeSlab(slabs_.first(b), slabs_.sizeOf(b), out);
        // Kernels run asynchronously, so their errors may show only after this wait; the check has
        // to pass before the writer gets control back.
        cudaDeviceSynchronize();
        gpu::checkLastError(kFunction, __FILE__, __LINE__);
      },
      [this] { return e_.isCanceled(); });
}

void GpuBackprojection::writeSlab(int64_t z0, int64_t depth, std::ostream& out) {
  const size_t values = size_t(depth) * size_t(e_.volumeSizeX) * size_t(e_.volumeSizeY);
  // The kernel adds to the slab, so the sums of the previous one are cleared; without any batch
  // these zeros are the result.
  cudaMemset(slab(), 0, values * 4);
  if (!backprojectSlab(z0, depth) || e_.isCanceled()) return;
  e_.stepDone();
  std::vector<float> host(values);
  // Each batch's texture waited for the device when it was destroyed, so the sums are complete by
  // now.
  cudaMemcpy(host.data(), slab(), values * 4, cudaMemcpyDeviceToHost);
  gpu::checkLastError(kFunction, __FILE__, __LINE__);
  scaleToAttenuation(host.data(), values, e_.volumeScale());
  out.write(reinterpret_cast<const char*>(host.data()), std::streamsize(values * 4));
  if (!out)
    KVR_THROW(std::runtime_error,
              std::string(kFunction) + ": cannot write the volume " + kvr::excerpt(e_.volumePath()));
}

// The row window covers every projection, so one texture size serves all
// batches of the slab. Returns false when cancelled.
bool GpuBackprojection::backprojectSlab(int64_t z0, int64_t depth) {
  glm::vec2 minUV(kNoBound), maxUV(-kNoBound);
  const glm::vec3 low(0.0f, 0.0f, float(z0));
  const glm::vec3 high(float(e_.volumeSizeX - 1), float(e_.volumeSizeY - 1), float(z0 + depth - 1));
  for (int64_t p = 0; p < e_.nProjections; ++p) updateProjectedBounds(e_.matrices[size_t(p)], low, high, minUV, maxUV);
  const RowWindow window = rowWindow(minUV, maxUV, e_.height);
  // Still a success: writeSlab then writes the zeros, which keeps the slabs after it at their
  // place in the file.
  if (!window.reached) return true;
  const BatchSplit batches = projectionBatchesGPU(e_.width, window.nRows, e_.nProjections);
  KVR_LOG(debug) << "\tNumber of projection batches:" << batches.count << " Batch size:" << batches.size;
  e_.setSubStepCount(int(batches.count));
  for (int64_t j = 0; j < batches.count; ++j) {
    if (e_.isCanceled()) return false;
    // The last argument is the layer count of a full batch: with a batch size of 2048, a remainder
    // of 904 projections fills layers 0 to 903 and the kernel is given 904.
    if (!backprojectBatch(window, z0, depth, batches.first(j), batches.sizeOf(j), batches.size)) return false;
  }
  return true;
}

bool GpuBackprojection::backprojectBatch(const RowWindow& window, int64_t z0, int64_t depth, int64_t p0,
                                         int64_t count, int64_t layers) {
  const int w = int(e_.width), nRows = int(window.nRows);
  // Local to the batch: its destructor waits for the kernel at the end, so just one batch's
  // texture is on the device at a time. An allocation error is raised by the check below before
  // any rows are read.
  LayeredRows texture(w, nRows, int(layers));
  gpu::checkLastError(kFunction, __FILE__, __LINE__);
  const size_t rowValues = size_t(nRows) * size_t(w);
  std::vector<float> rows(rowValues * size_t(count), 0.0f);
  for (int64_t k = 0; k < count; ++k) {
    if (e_.isCanceled()) return false;
    // Same offset in values as on the CPU path, but the rows keep their file order, as a texture
    // is addressed by column and row.
    const uint64_t offset = uint64_t(w) * (uint64_t(e_.height) * uint64_t(p0 + k) + uint64_t(window.firstRow));
    readFloatsAt(kFunction, e_.processedProjectionsPath, offset, rowValues, rows.data() + size_t(k) * rowValues);
  }
  texture.upload(rows.data(), w, nRows, int(count));
  if (e_.isCanceled()) return false;
  // The device holds the matrices of the whole scan; stepping to p0 pairs matrix k with layer k.
  // This is a device address, not to be read on the host.
  const auto* matrices = static_cast<const ProjectionMatrix*>(matrices_.get()) + p0;
  kernel_voxel_driven_backprojection_tex(texture.texture(), int(count), slab(), int(depth), int(e_.volumeSizeY),
                                         int(e_.volumeSizeX), matrices, int(z0), int(window.firstRow), nRows, w);
  gpu::checkLastError(kFunction, __FILE__, __LINE__);
  e_.subStepDone();
  return true;
}

}  // namespace

void backprojectOnGpu(Reconstruction& engine) {
  if (!boost::filesystem::exists(engine.processedProjectionsPath)) {
    KVR_THROW(std::runtime_error, "Backprojection couldn't be run, no preprocessed projections found.");
  }
  // Must precede run, whose allocate converts nProjections matrices from the list.
  engine.checkBackprojectionInputs();
  GpuBackprojection(engine).run();
}

}  // namespace recon
