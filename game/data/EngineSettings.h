#pragma once
// The engine's run-time settings read from the global configuration at game initialisation:
// display and texture quality, shader use, lighting, camera, frame rate, sound volumes,
// logging and debug switches. Values that other subsystems own and do not hold themselves yet
// live here, each with the value that stays when its key is missing. The capability record
// says what the graphics device can do; the settings reader corrects keys against it.

#include <cstdint>

#include "core/DynaMem.h"
#include "core/String.h"

// What the settings reader needs to know of the graphics device and the processor.
struct DeviceCapabilities {
  bool deviceExists = false;
  bool dxt1 = false;  // block-compressed texture formats the device can sample
  bool dxt5 = false;
  bool anisotropicMin = false;
  bool anisotropicMag = false;
  int vertexProcessing = 0;  // 0 software, 1 hardware, 2 pure hardware
  bool shaderModel1 = false;  // pixel and vertex shaders at least 1.1
  bool shaderModel2 = false;  // both at least 2.0
  bool sse2OrHyperThreading = false;
  uint32_t textureMemoryMB = 0;
  int maxActiveLights = 8;
};

// The camera height limit of the default floor size (50) and field of view (60 degrees).
float DefaultMaxCamHeight();

// How far a display of width x height lies from 4:3 (0) towards 16:9 (1), limited to 0..1.
float WideScreenBlend(int width, int height);
// The vertical field of view blended between the 4:3 and the 16:9 values (radians).
float BlendFieldOfView(float fov, float fov16x9, float t);
// The vertical field of view that gives the diagonal one (radians) on a display of that shape.
float FieldOfViewFromDiagonal(float diagonal, int width, int height);

struct EngineSettings {
  // Debug, input and logging.
  int32_t randomSeed = 0;  // the seed used, set at reading
  int32_t randomSeedCompanion = 0;
  int32_t autoTextureDownsize = 0;
  float mouseGuiSpeed = 0.3f;
  float screenshotModeMoveSpeed = 400.0f;
  bool logLoadScreenEvents = false;
  bool logObjIDs = false;
  bool debugMessages = true;
  bool allowConsole = true;
  bool showFPS = false;
  float maxFPS = 200.0f, minFPS = 10.0f;
  int32_t logAniCycleWarnings = 0;
  int32_t showObjectHierarchy = 0;
  bool showEditName = false;
  String gameDifficulty;
  bool videosAllowed = true;
  String mainMenuVideo, mainMenuVideoAlpha;
  float mainMenuVideoUpperLeft[2] = {0.0f, 0.0f};
  float mainMenuVideoLowerRight[2] = {1.0f, 1.0f};

  // Camera and view (angles in radians).
  float fovDiagonal = -1.0f;
  float fov = 1.0471976f;  // 60 degrees
  float fov16x9 = 1.0471976f;
  float snapAimAngle = 0.08726646f;
  float cameraSlide = 0.2f;
  float camOffsetMoveSpeed = 2.0f;
  bool camOffsetViaProjection = false;
  float autoCamFollow = 0.0f;
  float mouseRotSpeed = 0.004f;  // stored times 0.001
  float maxCamHeight = DefaultMaxCamHeight();
  float maxCamHeight16x9 = DefaultMaxCamHeight();
  float minCamHeight = 100.0f;
  float maxPitch = 0.7853982f, maxPitch2 = 0.6457718f;
  float startPitch = 0.7853982f;
  // The projection as set up for the current display.
  float fieldOfView = 1.0471976f;
  float projectedMaxCamHeight = DefaultMaxCamHeight();
  // The camera's current height limit, set to the projected one by the settings reader.
  float cameraHeightLimit = DefaultMaxCamHeight();

  // Display, textures and shaders.
  int32_t effectVBType = 0;
  bool noMeshDraw = false;
  bool noLightMap = false;
  int32_t useWallBump = 0;
  float lightingUpdateInterval = 0.0f;  // 1 / "LightingUpdateFPS", 0 for 0
  float visibilityUpdateInterval = 0.0f;
  int32_t sysMemFloor = 0;
  int32_t castShadows = 0;
  int32_t blurShadows = 2;
  int32_t floorBufferNumVertices = 2048, floorBufferNumFaces = 1536;
  int32_t floorSize = 50;
  int32_t compressTex = 0;
  int32_t compressTexSizeMin = 1024;
  int32_t compressFloorTex = 0;
  bool textureCompressionOn = false;  // the graphics layer's switch
  int32_t texFilter = 0;
  int32_t effectDetails = -1;
  int32_t shadowDetails = -1;
  int32_t wallShader = 1;
  int32_t useFixedFunctionShader = 0;
  int32_t maxObjLights = 8, maxCreatureLights = 4;
  int32_t floorMipMaps = 0;
  float backDrawFadeOut[2] = {0.08715574f, -0.08715574f};  // cosines of 85 and 95 degrees
  bool specularLighting = true;
  float specularFactor = 0.7f;
  int32_t noBump = 0, noSpecMaps = 0, noSelfillumMaps = 0, noReflectionMaps = 0;
  int32_t useHighlightShader = 1;
  bool useHighlightShaderKind[3] = {true, true, true};
  // The four map flags of the graphics layer: which map kinds models may use.
  bool specularMapsOn = true, selfIllumMapsOn = true, bumpMapsOn = true, reflectionMapsOn = true;
  bool preload = true;
  float ambiLightAttachedFactor = 0.05f, ambiLightFactor = 0.05f;
  uint8_t shadowColor[3] = {0, 0, 0};  // blue, green, red
  float wallFade = 0.05f;
  int32_t wallMipMap = 0;
  float mipMapLoD = 0.0f;
  float lightingVSize3DFactor = 1.0f, pointLightSizeFactor = 300.0f;
  float wallFadeOutTime = 0.5f;
  bool bloomShader = false;
  DynaMem<String, 8, 1> shaderEffects;

  // Sound, music, interface and game.
  float dialogTextSpeed = 25.0f;
  float musicFadeTime = 1.5f, musicFightFadeTime = 1.5f;
  float musicCheckTime = 2.5f, musicFightCheckTime = 1.0f;
  float timeBetweenAIEnemySearch = 0.2f;
  bool allowXMove = true;
  float minSpdForSetAniCycle = 2.0f;
  float globalVolume = 1.0f;
  float audioVolume = 1.0f, soundFxVolume = 1.0f, musicVolume = 1.0f, ambientMusicVolume = 1.0f,
        speechVolume = 1.0f;
  bool subtitles = true;
  bool quickPause = false;
  bool autoSave = true;
  float volumeFallOff = 1.0f;
  String settingsCfg = "cfg\\settings.cfg";
};
