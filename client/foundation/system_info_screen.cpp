/*
 * Builds two blocks of text from fixed tables of labels and property names and puts one in each
 * label. Start passes a table to Build, which asks SystemInfo for each property by name and joins
 * the answers in table order. The values are a snapshot: nothing here refreshes them afterwards,
 * so the battery level stays as it was at start.
 */
#include "client/foundation/system_info_screen.h"

#include <fmt/core.h>

#include <utility>

#include "platform/engine/device.h"
#include "platform/engine/ui_graphics.h"

namespace ht {

namespace {
using Line = std::pair<const char*, const char*>;  // label, system-information property

// Labels bring their own line breaks: the first row has none and the following rows begin with
// one. A row placed at the top therefore has to give up its break, and the row it displaces has to
// gain one. The second string of a row is a lookup key handed to SystemInfo, so it must keep its
// exact spelling, while the first is only what the screen shows.
const Line kFirst[] = {
    {"BATERY LEVEL: ", "batteryLevel"},
    {"\n BATERY STATUS: ", "batteryStatus"},
    {"\n CONSTANT BUFFER OFFSET: ", "constantBufferOffsetAlignment"},
    {"\n COPY TEXTURE: ", "copyTextureSupport"},
    {"\n GRAPHICS DEVICE TYPE: ", "graphicsDeviceType"},
    {"\n GRAPHICS MEMORY SIZE: ", "graphicsMemorySize"},
    {"\n GRAPHICS MULTITHREAD: ", "graphicsMultiThreaded"},
    {"\n GRAPHICS SHADER LEVEL: ", "graphicsShaderLevel"},
    {"\n GRAPHICS UV STARTS AT TOP: ", "graphicsUVStartsAtTop"},
    {"\n HAS DYNAMIC UNIFORM ARRAY: ", "hasDynamicUniformArrayIndexingInFragmentShaders"},
    {"\n HAS HIDDEN SURFACE: ", "hasHiddenSurfaceRemovalOnGPU"},
    {"\n HAS MIP MAX LEVEL: ", "hasMipMaxLevel"},
    {"\n HDR DISPLAY SUPPORT: ", "hdrDisplaySupportFlags"},
    {"\n MAX COMPUTE BUFFER INPUTS COMPUTE: ", "maxComputeBufferInputsCompute"},
    {"\n MAX COMPUTE BUFFER INPUTS DOMAIN: ", "maxComputeBufferInputsDomain"},
    {"\n MAX COMPUTE BUFFER INPUTS GEMOMETRY: ", "maxComputeBufferInputsGeometry"},
    {"\n MAX COMPUTE BUFFER INPUTS HULL: ", "maxComputeBufferInputsHull"},
    {"\n MAX COMPUTE BUFFER INPUTS VERTEX: ", "maxComputeBufferInputsVertex"},
    {"\n MAX COMPUTE WORK GROUP SIZE: ", "maxComputeWorkGroupSize"},
    {"\n MAX COMPUTE WORK GROUP SIZE X,Y,Z: ", "maxComputeWorkGroupSizeXYZ"},
    {"\n MAX CUBEMAP SIZE: ", "maxCubemapSize"},
    {"\n MAX TEXTURE SIZE: ", "maxTextureSize"},
    {"\n NPOT SUPPORT: ", "npotSupport"},
    {"\n PROCESSOR COUNT: ", "processorCount"},
    {"\n PROCESSOR FRECUENCY: ", "processorFrequency"},
    {"\n RENDERING THREADING MODE: ", "renderingThreadingMode"},
    {"\n SYSTEM MEMORY SIZE: ", "systemMemorySize"},};
// Goes into the second label as a text of its own, so its first row again starts without a line
// break.
const Line kSecond[] = {
    {"SUPPORTED RANDOM WRITE TARGET: ", "supportedRandomWriteTargetCount"},
    {"\n SUPPORTED RENDER TARGET COUNT: ", "supportedRenderTargetCount"},
    {"\n SUPPORT 2D ARRAY TEXTURES: ", "supports2DArrayTextures"},
    {"\n SUPPORTS 32BITS INDEX BUFFER: ", "supports32bitsIndexBuffer"},
    {"\n SUPPORT 3D RENDER TEXTURES: ", "supports3DRenderTextures"},
    {"\n SUPPORT 3D TEXTURES: ", "supports3DTextures"},
    {"\n SUPPORT ASYNC COMPUTE: ", "supportsAsyncCompute"},
    {"\n SUPPORT ASYNC GPU READBACK: ", "supportsAsyncGPUReadback"},
    {"\n SUPPORT COMPRESSED 3D TEXTURES: ", "supportsCompressed3DTextures"},
    {"\n SUPPORT COMPUTE SHADERS: ", "supportsComputeShaders"},
    {"\n SUPPORT CONSERVATIVE RASTER: ", "supportsConservativeRaster"},
    {"\n SUPPORT CUBEMAP ARRAY TEXTURES: ", "supportsCubemapArrayTextures"},
    {"\n SUPPORT GEOMETRY SHADERS: ", "supportsGeometryShaders"},
    {"\n SUPPORT GPU RECORDER: ", "supportsGpuRecorder"},
    {"\n SUPPORT GRAPHICS FENCE: ", "supportsGraphicsFence"},
    {"\n SUPPORT HARDWARE QUAD TOPOLOGY: ", "supportsHardwareQuadTopology"},
    {"\n SUPPORT INSTANCING: ", "supportsInstancing"},
    {"\n SUPPORT MIP STREAMING: ", "supportsMipStreaming"},
    {"\n SUPPORT MOTION VECTORS: ", "supportsMotionVectors"},
    {"\n SUPPORT MULTISAMPLE AUTORESOLVE: ", "supportsMultisampleAutoResolve"},
    {"\n SUPPORT MULTISAMPLE 2D TEXTURES: ", "supportsMultisampled2DArrayTextures"},
    {"\n SUPPORT MULTISAMPLED TEXTURES: ", "supportsMultisampledTextures"},
    {"\n SUPPORT MULTIVIEW: ", "supportsMultiview"},
    {"\n SUPPORT RAW SHADOW DEPTH: ", "supportsRawShadowDepthSampling"},
    {"\n SUPPORT RAYTRACING: ", "supportsRayTracing"},
    {"\n SUPPORT SEPARATED RENDER TARGETS BLEND: ", "supportsSeparatedRenderTargetsBlend"},
    {"\n SUPPORT SET CONSTANT BUFFER: ", "supportsSetConstantBuffer"},
    {"\n SUPPORT SHADOWS: ", "supportsShadows"},
    {"\n SUPPORT SPARSE TEXTURES: ", "supportsSparseTextures"},
    {"\n SUPPORT TESSELLATION SHADERS: ", "supportsTessellationShaders"},
    {"\n SUPPORT TEXTURE WRAP MIRROR ONCE: ", "supportsTextureWrapMirrorOnce"},
    {"\n USES LOAD STORE ACTIONS: ", "usesLoadStoreActions"},
    {"\n USES REVERSED Z BUFFER: ", "usesReversedZBuffer"},};

// Adds no separator of its own, because the labels hold both the line breaks and the trailing
// spaces. If two properties format as 0.5 and Full, the first two rows of kFirst give a line
// ending in 0.5 and, below it, a line ending in Full. The count is a parameter because an array
// passed as a pointer loses its length.
std::string Build(const Line* lines, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += lines[i].first + SystemInfo::FormatProperty(lines[i].second);
  return text;
}
}  // namespace

void SystemInfoTest::Start() {
  // A label that is not assigned is skipped together with its property queries, and the other one
  // is still filled. std::size takes the row count from the array itself, so adding a row needs no
  // change here.
  if (Text* t = text1.Get()) t->text = Build(kFirst, std::size(kFirst));
  if (Text* t = text2.Get()) t->text = Build(kSecond, std::size(kSecond));
}

}  // namespace ht
