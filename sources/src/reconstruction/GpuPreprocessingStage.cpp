// The device stage of the GPU radiograph preprocessing: one pitched stack of
// padded radiographs per batch, processed in place by the kernels and cuFFT,
// then copied back without the padding.

#include "GpuPreprocessingRun.h"
#include "GpuResources.cuh"
#include "RampFilter.h"
#include "Reconstruction.h"
#include "ReconstructionGpu.h"
#include "ReconstructionKernels.h"

#include "common/core/Device.h"
#include "common/core/Log.h"

#include <memory>

namespace recon {

namespace {

const char* const kFunction = "Reconstruction::radioPreprocessingGPU";

// Rows start on 512-byte boundaries, as cudaMallocPitch would place them.
int64_t rowPitch(int64_t padWidth) { return (padWidth + 127) / 128 * 128; }

// Holds the device memory and FFT plans of one run and takes each batch through upload, flat and
// dark correction, padding, Paganin, margin removal, logarithm, ramp and download. The steps work
// on one stack sized for the largest batch, and both filters share one spectrum buffer. The order
// matters: Paganin needs the vertical margins, while the steps after it expect the images packed
// without them. The constructor sets ready_ last, so process() can tell a finished set-up from one
// that ended early.
class DeviceBatchProcessor {
public:
  DeviceBatchProcessor(Reconstruction& engine, const GpuPreprocessingPlan& plan, StepTimes& times,
                       const std::vector<float>& flat, const std::vector<float>& dark);
  bool process(int64_t batch, float* images, int count);

private:
  bool afterStep();
  void makePlans(int count);
  void upload(const float* images, int count);
  void paganin(int count);
  void ramp(int count);
  float* stack() const { return static_cast<float*>(stack_.get()); }
  float* spectrum() const { return static_cast<float*>(spectrum_.get()); }
  const float* rampGains() const { return static_cast<const float*>(rampGains_.get()); }

  Reconstruction& engine_;
  const GpuPreprocessingPlan plan_;
  const BatchFilterSettings settings_;
  StepTimes& times_;
  // Row stride of the stack in floats, not bytes: 961 columns round up to 1024. Byte counts for
  // cudaMemcpy2D multiply it by 4.
  const int64_t pitch_;
  // An empty buffer means that its allocation gave nothing or was not needed for this plan.
  kvr::DeviceBuffer stack_, flat_, dark_, spectrum_, rampGains_;
  gpu::PlanPair rampPlans_, paganinPlans_;
  bool ready_ = false;
};

DeviceBatchProcessor::DeviceBatchProcessor(Reconstruction& engine, const GpuPreprocessingPlan& plan, StepTimes& times,
                                           const std::vector<float>& flat, const std::vector<float>& dark)
    : engine_(engine), plan_(plan), settings_(batchFilterSettings(engine)), times_(times),
      pitch_(rowPitch(plan.padWidth)) {
  Stopwatch clock;
  const RunControl& control = engine.runControl();
  const size_t batch = size_t(plan.batches.size), imageBytes = size_t(plan.width) * size_t(plan.height) * 4;
  // Each allocation is tried only if the one before it succeeded. An early return leaves ready_
  // false, and process() then refuses its batches.
  stack_ = gpu::allocate(kFunction, "the image stack", size_t(pitch_) * size_t(plan.padHeight) * batch * 4, control);
  if (stack_) flat_ = gpu::allocate(kFunction, "the mean flat", imageBytes, control);
  if (flat_) dark_ = gpu::allocate(kFunction, "the mean dark", imageBytes, control);
  if (!dark_) return;
  // Either filter widens the image by at least 64 columns, so this holds exactly when a transform
  // will run.
  if (plan.padsHorizontally()) {
    // A complex bin takes 8 bytes, so a row of 2048 samples needs 1025 * 8 = 8200. The size allows
    // for the padded height that Paganin uses; the ramp needs no more rows than that.
    spectrum_ = gpu::allocate(kFunction, "the spectra", size_t(plan.bins()) * batch * size_t(plan.padHeight) * 8,
                              control);
    if (!spectrum_) return;
  }
  if (plan.ramp) {
    const std::vector<float> gains = rampFilterGains(int(plan.padWidth), int(plan.width), settings_.apodizationStart);
    rampGains_ = gpu::allocate(kFunction, "the ramp filter", gains.size() * 4, control);
    if (!rampGains_) return;
    cudaMemcpy(rampGains_.get(), gains.data(), gains.size() * 4, cudaMemcpyHostToDevice);
  }
  cudaMemcpy(flat_.get(), flat.data(), imageBytes, cudaMemcpyHostToDevice);
  cudaMemcpy(dark_.get(), dark.data(), imageBytes, cudaMemcpyHostToDevice);
  gpu::checkLastError(kFunction, __FILE__, __LINE__);
  // Made for the full batch size; process() makes them again for the last batch.
  makePlans(int(plan.batches.size));
  KVR_LOG(debug) << "\tGPU memory allocation:" << clock.ms() << " ms";
  times_.add("GPU memory allocation", clock.ms());
  logBatchLayout(plan_, pitch_, engine.waveLength);
  ready_ = true;
}

// A cuFFT plan fixes its number of transforms, so a different count needs new plans. The old ones
// are released first, which frees their work areas before the new ones are made.
void DeviceBatchProcessor::makePlans(int count) {
  if (plan_.ramp) {
    rampPlans_.release();
    // One transform per image row, without the top and bottom margins, because the ramp runs after
    // they are removed.
    createPlans1D(&rampPlans_.forward, &rampPlans_.inverse, int(plan_.padWidth), count * int(plan_.height),
                  int(pitch_));
    rampPlans_.made = true;
  }
  if (plan_.paganin) {
    paganinPlans_.release();
    createPlans2D(&paganinPlans_.forward, &paganinPlans_.inverse, int(plan_.padWidth), int(plan_.padHeight), count,
                  int(pitch_));
    paganinPlans_.made = true;
  }
}

// A cancel ends the batch; otherwise any CUDA error of the step is reported.
bool DeviceBatchProcessor::afterStep() {
  // The cancel is tested first, so a cancelled batch ends quietly without reporting an error of
  // the step.
  if (engine_.isCanceled()) return false;
  gpu::checkLastError(kFunction, __FILE__, __LINE__);
  return true;
}

void DeviceBatchProcessor::upload(const float* images, int count) {
  const size_t rowBytes = size_t(plan_.width) * 4, pitchBytes = size_t(pitch_) * 4;
  // Without vertical margins the images follow each other row by row, so one 2D copy covers the
  // batch.
  if (!plan_.padsVertically()) {
    cudaMemcpy2D(stack() + plan_.left, pitchBytes, images, rowBytes, rowBytes, size_t(count) * size_t(plan_.height),
                 cudaMemcpyHostToDevice);
    return;
  }
  for (int i = 0; i < count; ++i) {
    // Skips the earlier frames and the top margin in rows, then the left margin in columns. With
    // padHeight 256 and top 78, image 1 starts at row 334.
    float* frame = stack() + (int64_t(i) * plan_.padHeight + plan_.top) * pitch_ + plan_.left;
    // The copy may return before it is complete, so `images` must stay valid; process() writes to
    // it again only in its final copy.
    cudaMemcpy2DAsync(frame, pitchBytes, images + size_t(i) * size_t(plan_.width * plan_.height), rowBytes, rowBytes,
                      size_t(plan_.height), cudaMemcpyHostToDevice, 0);
  }
}

void DeviceBatchProcessor::paganin(int count) {
  gpu::checkFft(cufftExecR2C(paganinPlans_.forward, stack(), reinterpret_cast<cufftComplex*>(spectrum())),
                "cufftExecR2C");
  // cuFFT does not scale its transforms, so a forward and inverse pair multiplies by the number of
  // samples; the last argument undoes that.
  PaganinFilter(spectrum(), count, int(plan_.padHeight), int(plan_.bins()), settings_.paganinCoef,
                settings_.pixelSizeX, settings_.pixelSizeY, 1.0f / (float(plan_.padWidth) * float(plan_.padHeight)));
  gpu::checkFft(cufftExecC2R(paganinPlans_.inverse, reinterpret_cast<cufftComplex*>(spectrum()), stack()),
                "cufftExecC2R");
}

// The rows are zero-padded to the CPU path's transform length and filtered with
// its gains, which undo the transform pair's scale as well.
void DeviceBatchProcessor::ramp(int count) {
  const PaddedFrame f = plan_.frame(pitch_);
  // The margins still hold data from the earlier steps. They are cleared so that the ramp's
  // convolution sees zeros beyond the ends of each row.
  horizontal_padding_zero(stack(), f.pitch, count * f.height, f.width, f.left, f.right);
  gpu::checkLastError(kFunction, __FILE__, __LINE__);
  gpu::checkFft(cufftExecR2C(rampPlans_.forward, stack(), reinterpret_cast<cufftComplex*>(spectrum())),
                "cufftExecR2C");
  gpu::checkLastError(kFunction, __FILE__, __LINE__);
  horizontal_rampFilter(spectrum(), count * int(plan_.height), int(plan_.bins()), rampGains());
  gpu::checkLastError(kFunction, __FILE__, __LINE__);
  gpu::checkFft(cufftExecC2R(rampPlans_.inverse, reinterpret_cast<cufftComplex*>(spectrum()), stack()),
                "cufftExecC2R");
}

// Works on `images` in place and returns false on a cancel or an unfinished set-up, in which case
// `images` has not been written. CUDA errors are reported through the checks between steps.
bool DeviceBatchProcessor::process(int64_t b, float* images, int count) {
  if (!ready_) return false;
  const PaddedFrame f = plan_.frame(pitch_);
  const int w = int(plan_.width), h = int(plan_.height), p = int(pitch_);
  Stopwatch clock;
  // Closes a step: logs its time, restarts the clock for the next one and returns false if the run
  // was cancelled.
  const auto step = [&](const char* what, const char* name) {
    logBatchStep(times_, what, name, b, clock.ms());
    clock.restart();
    return afterStep();
  };
  upload(images, count);
  if (!step("Images loaded to GPU memory", "Image loading to GPU")) return false;
  // The last batch can be smaller, as when 33 images split into 17 and 16, and the plans must
  // match its count. A single batch already has the right plans from the constructor.
  if (b + 1 == plan_.batches.count && plan_.batches.count > 1) {
    makePlans(count);
    logBatchStep(times_, "FFT plan allocation redone", "FFT plan allocation", b, clock.ms());
    clock.restart();
    gpu::checkLastError(kFunction, __FILE__, __LINE__);
  }
  // Starts at the first real pixel. The margins are filled only afterwards, so that they repeat
  // corrected values and not raw ones.
  kernel_flatDarkCorrection(stack() + plan_.top * pitch_ + plan_.left, count, h, w, p, f.imageStride(),
                            static_cast<const float*>(flat_.get()), static_cast<const float*>(dark_.get()));
  if (!step("Normalization done", "Radio normalization")) return false;
  if (plan_.padsVertically()) {
    padding_holdValue(stack(), count, h, w, p, f.left, f.right, f.top, f.bottom);
    if (!step("Padding 2D done", "2D padding")) return false;
  } else if (plan_.padsHorizontally()) {
    // Reached only when the height is not padded, so the images form one block of rows and need
    // margins at the sides alone.
    horizontal_padding_holdValue(stack(), p, f.paddedHeight() * count, w, f.left, f.right);
    if (!step("Padding horizontal done", "1D padding")) return false;
  } else if (!afterStep()) {
    return false;
  }
  // Paganin filters the normalized images, so it has to come before the logarithm.
  if (plan_.paganin) {
    paganin(count);
    if (!step("Paganin filter done", "Paganin filtering")) return false;
  }
  // From here on each image takes h rows instead of padHeight, which the logarithm, the ramp and
  // the final copy rely on.
  if (plan_.padsVertically()) {
    removeTopBottomMargins(stack(), count, h, int(plan_.padWidth), p, f.top, f.bottom);
    if (!step("Removing top and bottom margins done", "Padding removal")) return false;
  }
  minus_log(stack(), count, h, int(plan_.padWidth), p, settings_.minTransmission);
  if (!step("Convertion to attenuation done", "Logarithm")) return false;
  if (plan_.ramp) {
    ramp(count);
    if (!step("Ramp filter done", "Ramp filter")) return false;
  }
  // The columns are still padded, so the copy starts at the left margin and takes w samples from
  // each row.
  cudaMemcpy2D(images, size_t(w) * 4, stack() + plan_.left, size_t(p) * 4, size_t(w) * 4, size_t(count) * size_t(h),
               cudaMemcpyDeviceToHost);
  logBatchStep(times_, "Images copied back to host memory done", "GPU to CPU memcpy", b, clock.ms());
  // Only errors are checked here: the batch is complete, so a late cancel does not turn it into a
  // false result.
  gpu::checkLastError(kFunction, __FILE__, __LINE__);
  return true;
}

}  // namespace

bool gpuPathAvailable() { return kvr::cudaDeviceCount() > 0; }

void preprocessOnGpu(Reconstruction& engine, const std::vector<float>& meanFlat, const std::vector<float>& meanDark) {
  // The device is selected first, because currentDeviceText() describes the current one.
  kvr::selectDevice(engine.gpuId);
  preprocessInBatches(engine, kvr::currentDeviceText(),
                      [&](const GpuPreprocessingPlan& plan, StepTimes& times) -> BatchProcess {
                        // The returned function shares ownership of the processor, so the buffers
                        // and plans are freed with its last copy. The means are copied to the
                        // device in the constructor and not needed by it afterwards.
                        auto device = std::make_shared<DeviceBatchProcessor>(engine, plan, times, meanFlat, meanDark);
                        return [device](int64_t b, float* images, int count) {
                          return device->process(b, images, count);
                        };
                      });
}

}  // namespace recon
