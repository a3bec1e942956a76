/*
 * Draws the store's mesh with OpenGL under a camera that mouse, wheel and keys change. showStore
 * only marks the mesh stale; the next paintGL with an idle run uploads it, because there Qt has
 * made the context current. The upload leaves one vertex array, one index buffer and a list of
 * index ranges with their materials, which are drawn over the background. gpuReady_ and meshStale_
 * steer this: a new context sets both once its programs are built, and releasing the GPU's objects
 * clears the first and sets the second. Pointer input passes through moveCamera, which refuses
 * unusable cameras, into setCamera, which signals the change and asks for a repaint.
 */
#include "app/view3d/model_view.h"

#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMatrix4x4>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLShaderProgram>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/view3d/view_mesh.h"
#include "pov/camera.h"
#include "pov/scene37_view.h"

namespace marlquin::view3d {

namespace {

// Both the version asked for and the least one accepted. The shaders' "#version 330 core" stands
// for the same version, so the two must change together.
constexpr int kMajor = 3, kMinor = 3;

const QString kNothingToShow = QStringLiteral("Nothing to show yet: import an OBJ file (File > Import OBJ), or convert one.");

// Used for the trial context and for the view itself, so that openGLProblem tests the same request
// that the view makes later.
QSurfaceFormat viewFormat() {
    QSurfaceFormat format;
    format.setVersion(kMajor, kMinor);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    return format;
}

// Degrees of orbit for a pixel of drag, and the zoom of one step of the wheel.
constexpr double kDegreesPerPixel = 0.4;
// Applied as a power of the steps, so steps multiply: two forward give 0.85 * 0.85 = 0.7225, and
// one back gives 1 / 0.85, about 1.18.
constexpr double kZoomPerStep = 0.85;

// The scene's lights as shares of white (pov/scene37_view.cpp), and its background's greys.
constexpr float kKeyLight = 1.1f, kFillLight = 0.3f, kRimLight = 0.7f;
// These greys are sRGB values; drawBackground passes them through linearOf before the shader mixes
// them.
constexpr float kBackgroundLow[3] = {0.31f, 0.32f, 0.34f}, kBackgroundHigh[3] = {0.4f, 0.41f, 0.44f};

// The mesh's shaders, with TEXTURED 1 for materials with an image and 0 for those without: the
// fewer values a triangle hands on, the faster the software renderers set it up.
const char* const kMeshVertexShader = R"(
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 uv;
uniform mat4 modelView;
uniform mat4 projection;
out vec3 seenNormal;
#if TEXTURED
out vec2 mapped;
#endif
void main() {
    seenNormal = mat3(modelView) * normal;
#if TEXTURED
    mapped = uv;
#endif
    gl_Position = projection * (modelView * vec4(position, 1.0));
}
)";

// Lit as POV-Ray lights the 3.7 scene: ambient and diffuse light on the colour in linear light,
// from either side of a triangle (the one toward the camera, whose ray through the pixel the
// picture's size and field of view give), and shown in sRGB.
const char* const kMeshFragmentShader = R"(
in vec3 seenNormal;
#if TEXTURED
in vec2 mapped;
uniform sampler2D image;
#endif
uniform vec3 colour;
uniform vec2 pictureSize;
uniform vec2 halfSize;  // of the picture at distance 1
uniform vec3 lights[3];
uniform float strengths[3];
uniform float ambient;
uniform float diffuse;
out vec4 shown;
vec3 linear(vec3 c) { return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(0.04045, c)); }
vec3 sRGB(vec3 c) { return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c)); }
void main() {
    vec3 ray = vec3((2.0 * gl_FragCoord.xy / pictureSize - 1.0) * halfSize, -1.0);
    vec3 n = normalize(seenNormal);
    if (dot(n, ray) > 0.0) n = -n;
#if TEXTURED
    vec3 base = linear(texture(image, mapped).rgb);
#else
    vec3 base = colour;
#endif
    float light = ambient;
    for (int i = 0; i < 3; ++i) light += diffuse * strengths[i] * max(dot(n, lights[i]), 0.0);
    shown = vec4(sRGB(clamp(base * light, 0.0, 1.0)), 1.0);
}
)";

// One triangle over the whole picture, lighter toward the top as the scene's sky.
const char* const kBackgroundVertexShader = R"(#version 330 core
out float height;
void main() {
    vec2 corner = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    height = corner.y;
    gl_Position = vec4(corner, 0.0, 1.0);
}
)";
// height runs from -1 at the picture's bottom to 1 at its top. A slope of 0.5 therefore spans the
// whole gradient, a smaller one shows only its middle part, and a larger one reaches the end greys
// before the edges, where the clamp holds them.
const char* const kBackgroundFragmentShader = R"(#version 330 core
in float height;
uniform float slope;
uniform vec3 low;
uniform vec3 high;
out vec4 shown;
vec3 sRGB(vec3 c) { return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c)); }
void main() { shown = vec4(sRGB(mix(low, high, clamp(0.5 + slope * height, 0.0, 1.0))), 1.0); }
)";

// The sRGB decoding curve, the same as linear() in the mesh's fragment shader, so that plain
// colours and image texels are lit alike. For example 0.5 becomes about 0.214.
float linearOf(double srgb) {
    return static_cast<float>(srgb <= 0.04045 ? srgb / 12.92 : std::pow((srgb + 0.055) / 1.055, 2.4));
}

// Narrows to float, so positions should have centre_ subtracted before they come here; otherwise a
// model far from the origin loses its detail.
QVector3D toQt(const Vector3& v) { return {float(v.x), float(v.y), float(v.z)}; }

// The first image a material names, as its colour's stand-in: relative to the model's folder.
QImage imageOf(const LibraryMaterial& m, const std::string& sourceFile) {
    // An empty name and a file that cannot be read both end as a null image, which loadMaterials
    // takes as "no texture": the material then shows its plain colour.
    if (m.image.empty()) return {};
    const QString path = QString::fromStdString(m.image);
    const QString folder = QFileInfo(QString::fromStdString(sourceFile)).absolutePath();
    QImage image(QFileInfo(path).isAbsolute() ? path : folder + QLatin1Char('/') + path);
    // OpenGL's first row is the image's bottom, where v is 0.
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGBA8888).mirrored();
}

}  // namespace

// Tries the display with a throwaway context, in steps: create it, compare its version, then make
// it current. Needs a running QGuiApplication, as any Qt context does.
QString openGLProblem() {
    QOpenGLContext context;
    context.setFormat(viewFormat());
    if (!context.create()) return QStringLiteral("This display offers no OpenGL, which the 3D view needs.");
    const QSurfaceFormat made = context.format();
    // create() may succeed with an older version than the one asked for, so the version obtained
    // is checked. The pairs compare major first, then minor: 3.2 is refused, 4.1 is accepted.
    if (made.version() < qMakePair(kMajor, kMinor))
        return QStringLiteral("The 3D view needs OpenGL %1.%2; this display offers %3.%4.")
            .arg(kMajor)
            .arg(kMinor)
            .arg(made.majorVersion())
            .arg(made.minorVersion());
    // The surface takes the format that the context really got, since a context can be made
    // current only on a surface of a compatible format.
    QOffscreenSurface surface;
    surface.setFormat(made);
    surface.create();
    if (!context.makeCurrent(&surface)) return QStringLiteral("The 3D view could not use this display's OpenGL.");
    context.doneCurrent();
    return {};
}

// Keeps references to store and run, so both must outlive the view. The format has to be set
// before the widget is first shown, because Qt creates the context then. The first camera is
// framed for an assumed 4:3 picture, as the widget has no laid-out size yet.
ModelView::ModelView(const MeshStore& store, const RunState& run, QWidget* parent)
    : QOpenGLWidget(parent), store_(store), run_(run) {
    setObjectName(QStringLiteral("picView3D"));
    setFormat(viewFormat());
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(160, 120);
    if (!run_.Busy) camera_ = namedView(store_, CameraView::Automatic, up_, 4.0 / 3);
}

// The base class destroys the context after this class's members are gone. Without the disconnect
// its aboutToBeDestroyed signal could still reach loseContext on a half-destroyed object. The
// GPU's objects are released here, while the context still exists.
ModelView::~ModelView() {
    if (context()) disconnect(context(), nullptr, this, nullptr);
    releaseGpu();
}

// A widget without height gives 1, which keeps the division and the projections built on it
// finite.
double ModelView::aspect() const { return height() > 0 ? double(width()) / height() : 1.0; }

// Signals only a real change, so paints and uploads that find the same state again do not repeat
// the signal.
void ModelView::setProblem(const QString& problem) {
    if (problem == problem_) return;
    problem_ = problem;
    emit problemChanged(problem_);
}

void ModelView::showStore(const std::string& sourceFile, UpAxis up) {
    if (run_.Busy) return;
    // The same model read again (a Convert of the file shown) keeps the camera.
    const bool sameModel = sourceFile == sourceFile_ && up == up_ && indexCount_ > 0;
    // Assigned only after sameModel has been worked out from the old values. loadMaterials reads
    // it later, during the upload, to find the images' folder.
    sourceFile_ = sourceFile;
    up_ = up;
    // No upload here, since outside paintGL the context need not be current. The flag stays set
    // until a paint finds the run idle.
    meshStale_ = true;
    setProblem(store_.TriangleCount() > 0 ? QString() : kNothingToShow);
    if (!sameModel) setCamera(namedView(store_, CameraView::Automatic, up_, aspect()));
    update();
}

// Stores the camera unchecked; camera moves that can degenerate go through moveCamera instead.
void ModelView::setCamera(const Camera& camera) {
    camera_ = camera;
    emit cameraChanged();
    update();
}

void ModelView::moveCamera(const Camera& camera) {
    // The test is written as "not greater than 0" so that a NaN length is refused too. The second
    // test is needed because an infinitely far location still gives a length above 0.
    const Vector3 ahead = minus(camera.lookAt, camera.location);
    // A move that would leave no camera (zoomed in to nothing, or out past any number) is not made.
    if (!(length(ahead) > 0) || !std::isfinite(length(camera.location))) return;
    setCamera(camera);
}

// The named views and frameAll read the store to frame it, so they do nothing while the run is
// busy. Orbiting, panning and zooming need only the camera and go on working.
void ModelView::showNamedView(CameraView view) {
    if (!run_.Busy) setCamera(namedView(store_, view, up_, aspect()));
}

void ModelView::frameAll() {
    if (!run_.Busy) moveCamera(framedAlong(camera_, store_, aspect()));
}

// Qt calls this again for every new context, hence the unique connection. Each early return leaves
// gpuReady_ false, and paintGL then draws nothing. The functions must be resolved before the first
// gl call.
void ModelView::initializeGL() {
    initializeOpenGLFunctions();
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &ModelView::loseContext, Qt::UniqueConnection);
    if (context()->format().version() < qMakePair(kMajor, kMinor)) {
        setProblem(QStringLiteral("The 3D view needs OpenGL %1.%2; this display offers %3.%4.")
                       .arg(kMajor)
                       .arg(kMinor)
                       .arg(context()->format().majorVersion())
                       .arg(context()->format().minorVersion()));
        return;
    }
    if (!buildPrograms()) return;
    // The core profile draws nothing without a bound vertex array, even for the background
    // triangle, whose corners come from gl_VertexID alone; so an array without attributes is kept
    // for it.
    glGenVertexArrays(1, &emptyArray_);
    gpuReady_ = true;
    meshStale_ = true;  // a new context has none of the old one's buffers
    setProblem(store_.TriangleCount() > 0 ? QString() : kNothingToShow);
}

// Tries all three programs even when one fails; the problem shown is then that of the last
// failure. A program that fails is left null, which makes the result false.
bool ModelView::buildPrograms() {
    auto program = [this](const QByteArray& vertex, const QByteArray& fragment) {
        auto made = std::make_unique<QOpenGLShaderProgram>();
        if (!made->addShaderFromSourceCode(QOpenGLShader::Vertex, vertex) ||
            !made->addShaderFromSourceCode(QOpenGLShader::Fragment, fragment) || !made->link()) {
            // The log must be read before reset() destroys the program that holds it.
            setProblem(QStringLiteral("The 3D view's shaders do not build on this OpenGL: ") + made->log());
            made.reset();
        }
        return made;
    };
    for (int textured = 0; textured < 2; ++textured) {
        // The #version line has to come first in a GLSL source, so the head is put before the
        // shared text. Index 0 becomes the plain-colour program and index 1 the one with an image,
        // as drawMesh chooses them.
        const QByteArray head = QByteArrayLiteral("#version 330 core\n#define TEXTURED ") + QByteArray::number(textured);
        meshPrograms_[textured] = program(head + kMeshVertexShader, head + kMeshFragmentShader);
    }
    backgroundProgram_ = program(kBackgroundVertexShader, kBackgroundFragmentShader);
    return meshPrograms_[0] && meshPrograms_[1] && backgroundProgram_;
}

// The result is indexed as store_.Materials is, which is what range.material counts in. A material
// not found in the library keeps the default grey, and images are read only for materials that a
// range uses. Needs a current context for the textures.
std::vector<ModelView::Material> ModelView::loadMaterials(const std::vector<MaterialRange>& used) {
    const std::vector<const LibraryMaterial*> found = store_.Library.materialsOf(store_.Materials);
    std::vector<Material> materials(found.size());
    for (const MaterialRange& range : used) {
        const auto m = static_cast<std::size_t>(range.material);
        if (!found[m]) continue;
        const LibraryMaterial& library = *found[m];
        // Colours are made linear here because the shader uses them directly; texels are uploaded
        // as they are and decoded in the shader.
        materials[m].colour[0] = linearOf(library.diffuse.red);
        materials[m].colour[1] = linearOf(library.diffuse.green);
        materials[m].colour[2] = linearOf(library.diffuse.blue);
        const QImage image = imageOf(library, sourceFile_);
        if (image.isNull()) continue;
        glGenTextures(1, &materials[m].texture);
        glBindTexture(GL_TEXTURE_2D, materials[m].texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width(), image.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, image.constBits());
        // The minifying filter below reads mipmaps; without them the texture would be incomplete
        // and sample as black.
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    return materials;
}

// Replaces the GPU's mesh by the store's; needs a current context and an idle run, both given by
// paintGL. The flag is cleared first, so a mesh that fails is not tried again at every paint. Each
// early return leaves indexCount_ at 0, and only the background is drawn.
void ModelView::uploadMesh() {
    meshStale_ = false;
    // The ranges hold the textures' names, so the textures must be deleted before the list is
    // cleared.
    for (const Range& range : ranges_)
        if (range.material.texture) glDeleteTextures(1, &range.material.texture);
    ranges_.clear();
    indexCount_ = 0;
    if (store_.TriangleCount() <= 0) {
        setProblem(kNothingToShow);
        return;
    }
    ViewMesh mesh = viewMeshOf(store_);
    if (!mesh.problem.empty()) {
        setProblem(QStringLiteral("The 3D view cannot show this model: ") + QString::fromStdString(mesh.problem) + ".");
        return;
    }
    // Vertices are stored as floats measured from this point. Around 1,000,000 floats are 0.0625
    // apart, which would visibly roughen a small model lying that far from the origin.
    centre_ = mesh.origin;
    // The distance of the farthest vertex from centre_, from which drawMesh sets its depth range:
    // a lone vertex at (3, 4, 0) gives 5.
    radius_ = 0;
    for (const ViewVertex& v : mesh.vertices)
        radius_ = std::max(radius_, std::sqrt(v.position[0] * v.position[0] + v.position[1] * v.position[1] +
                                              v.position[2] * v.position[2]));
    // The names are made once for each context and reused; glBufferData below replaces the old
    // contents. releaseGpu zeroes them so that a new context gets its own.
    if (!vertexArray_) glGenVertexArrays(1, &vertexArray_);
    if (!vertexBuffer_) glGenBuffers(1, &vertexBuffer_);
    if (!indexBuffer_) glGenBuffers(1, &indexBuffer_);
    // The vertex array must be bound before the index buffer, because it records that binding;
    // drawMesh then needs to bind only the array.
    glBindVertexArray(vertexArray_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    // Empties errors left by earlier calls, so that the check after the two uploads sees only
    // theirs.
    while (glGetError() != GL_NO_ERROR) {
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(ViewVertex)), mesh.vertices.data(),
                 GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)), mesh.indices.data(),
                 GL_STATIC_DRAW);
    if (glGetError() == GL_OUT_OF_MEMORY) {
        // Gives back whatever memory one of the buffers did get; indexCount_ is still 0, so
        // nothing is drawn from them.
        glBufferData(GL_ARRAY_BUFFER, 0, nullptr, GL_STATIC_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, 0, nullptr, GL_STATIC_DRAW);
        setProblem(QStringLiteral("The model's %1 triangles are more than this display's OpenGL can hold.")
                       .arg(mesh.indices.size() / 3));
        glBindVertexArray(0);
        return;
    }
    const auto stride = static_cast<GLsizei>(sizeof(ViewVertex));
    // Attributes 0, 1 and 2 match the layout locations in the mesh's vertex shader; a change in
    // ViewVertex or in the shader must be made here too.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ViewVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ViewVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ViewVertex, uv)));
    glBindVertexArray(0);
    indexCount_ = static_cast<int32_t>(mesh.indices.size());
    const std::vector<Material> materials = loadMaterials(mesh.ranges);
    for (const MaterialRange& range : mesh.ranges)
        ranges_.push_back({materials[static_cast<std::size_t>(range.material)], range.first, range.count});
    setProblem(indexCount_ == 0 ? QStringLiteral("None of the model's triangles can be shown: their corners lie beyond "
                                                  "any place a camera could frame.")
                                 : QString());
}

// Until a new context comes (as it does when the view moves to another window), the view says so.
void ModelView::loseContext() {
    // The signal arrives before the context is gone, so its objects can still be deleted.
    releaseGpu();
    setProblem(QStringLiteral("The 3D view lost its OpenGL context; it draws again once the display gives it a new one."));
}

// Does nothing when the GPU holds no finished set-up, so the destructor may follow loseContext.
// The context is made current first, as deleting arrays, buffers, textures and programs acts on
// the current one. Zeroed names and a stale mesh make the next context build everything anew.
void ModelView::releaseGpu() {
    if (!gpuReady_ || !context()) return;
    makeCurrent();
    for (const Range& range : ranges_)
        if (range.material.texture) glDeleteTextures(1, &range.material.texture);
    ranges_.clear();
    for (unsigned* array : {&vertexArray_, &emptyArray_})
        if (*array) glDeleteVertexArrays(1, array), *array = 0;
    for (unsigned* buffer : {&vertexBuffer_, &indexBuffer_})
        if (*buffer) glDeleteBuffers(1, buffer), *buffer = 0;
    for (auto& program : meshPrograms_) program.reset();
    backgroundProgram_.reset();
    indexCount_ = 0;
    gpuReady_ = false;
    meshStale_ = true;
    doneCurrent();
}

void ModelView::paintGL() {
    if (!gpuReady_) return;
    // While the run is busy a stale mesh waits, and the mesh uploaded before it goes on being
    // drawn.
    if (meshStale_ && !run_.Busy) uploadMesh();
    // With the depth test off the background writes no depth either, so it can never hide the
    // mesh; drawMesh turns the test on again.
    glDisable(GL_DEPTH_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawBackground();
    if (indexCount_ > 0) drawMesh();
}

void ModelView::drawBackground() {
    backgroundProgram_->bind();
    // As the scene's sky: from the picture's bottom to its top at the framed views' field of view.
    const double halfHeight = std::tan(camera_.fieldOfView * std::numbers::pi / 360);
    // The tangents are half the picture's height at distance 1. At the default field of view the
    // slope is 0.5 and the whole gradient shows; when the camera's tangent is half the default's
    // it is 0.25, and the picture shows the gradient from 0.25 to 0.75.
    backgroundProgram_->setUniformValue("slope", float(0.5 * halfHeight / std::tan(defaultFieldOfView() * std::numbers::pi / 360)));
    // The scene mixes its greys in linear light.
    auto linear = [](const float (&c)[3]) { return QVector3D(linearOf(c[0]), linearOf(c[1]), linearOf(c[2])); };
    backgroundProgram_->setUniformValue("low", linear(kBackgroundLow));
    backgroundProgram_->setUniformValue("high", linear(kBackgroundHigh));
    glBindVertexArray(emptyArray_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
}

void ModelView::drawMesh() {
    glEnable(GL_DEPTH_TEST);
    QMatrix4x4 view;
    view.lookAt(toQt(minus(camera_.location, centre_)), toQt(minus(camera_.lookAt, centre_)), toQt(camera_.up));
    // The depth range holds the model's sphere, as seen from the camera.
    const double distance = length(minus(camera_.location, centre_));
    // With distance 10 and radius 2 the range is 8 to 12, widened by 1% to 7.92 and 12.12. Inside
    // the sphere distance - radius is negative, so the near plane stops at a ten-thousandth of the
    // far one: it must stay above 0, and a smaller share would waste depth precision. The 1e-9
    // keeps the range from being empty when distance and radius are both 0.
    const double farthest = distance + radius_ + 1e-9;
    const double nearest = std::max(distance - radius_, farthest * 1e-4);
    QMatrix4x4 projection;
    projection.perspective(float(camera_.fieldOfView), float(aspect()), float(nearest * 0.99), float(farthest * 1.01));
    // The scene's lights, turned from the camera: their directions in the camera's axes.
    const LightDirections lights = lightDirectionsOf(framingOf(camera_, povAxesOf(centre_)));
    // mapVector leaves out the view's translation, as directions need. The shader turns the
    // normals by the same matrix, so both are in the camera's axes. The order key, fill, rim must
    // match that of strengths.
    const QVector3D directions[3] = {view.mapVector(toQt(povAxesOf(lights.key))), view.mapVector(toQt(povAxesOf(lights.fill))),
                                     view.mapVector(toQt(povAxesOf(lights.rim)))};
    const GLfloat strengths[3] = {kKeyLight, kFillLight, kRimLight};
    const float halfHeight = float(std::tan(camera_.fieldOfView * std::numbers::pi / 360));
    // Uniform values belong to a program, so both programs get them before the ranges switch
    // between the two.
    for (const auto& program : meshPrograms_) {
        program->bind();
        program->setUniformValue("modelView", view);
        program->setUniformValue("projection", projection);
        program->setUniformValue("ambient", float(kSceneAmbient));
        program->setUniformValue("diffuse", float(kSceneDiffuse));
        program->setUniformValueArray("lights", directions, 3);
        program->setUniformValueArray("strengths", strengths, 3, 1);
        // gl_FragCoord counts the display's pixels, not the widget's units: at a pixel ratio of 2
        // a widget of 800 by 600 needs 1600 by 1200 here.
        program->setUniformValue("pictureSize", QVector2D(float(pictureSize().width()), float(pictureSize().height())));
        program->setUniformValue("halfSize", QVector2D(halfHeight * float(aspect()), halfHeight));
    }
    meshPrograms_[1]->bind();
    // The sampler reads texture unit 0, the unit made active below, to which each range binds its
    // texture.
    meshPrograms_[1]->setUniformValue("image", 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vertexArray_);
    for (const Range& range : ranges_) {
        const Material& m = range.material;
        QOpenGLShaderProgram& program = *meshPrograms_[m.texture != 0 ? 1 : 0];
        program.bind();
        if (m.texture) glBindTexture(GL_TEXTURE_2D, m.texture);
        else program.setUniformValue("colour", QVector3D(m.colour[0], m.colour[1], m.colour[2]));
        // The last argument is an offset in bytes into the index buffer, while first counts
        // indices: first = 300 gives byte 1200.
        glDrawElements(GL_TRIANGLES, range.count, GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<std::uintptr_t>(range.first) * sizeof(uint32_t)));
    }
    glBindVertexArray(0);
}

// The middle button, or the left one with Shift, pans; the left one alone orbits. Other buttons
// leave the drag as it was. The position is kept so that the first move is measured from the
// press.
void ModelView::mousePressEvent(QMouseEvent* event) {
    lastPointer_ = event->position().toPoint();
    const bool shifted = event->modifiers() & Qt::ShiftModifier;
    if (event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && shifted)) drag_ = Drag::Pan;
    else if (event->button() == Qt::LeftButton) drag_ = Drag::Orbit;
    event->accept();
}

// The model follows the pointer: dragged right it turns right, dragged down its top comes forward.
void ModelView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const QPoint moved = at - lastPointer_;
    lastPointer_ = at;
    // Each event applies only the movement since the last one: 10 pixels to the right turn by -4
    // degrees. Pans are shares of the height on both axes, so a pixel counts the same either way:
    // 60 pixels in a height of 600 give 0.1.
    if (drag_ == Drag::Orbit)
        moveCamera(orbited(camera_, -moved.x() * kDegreesPerPixel, moved.y() * kDegreesPerPixel, up_));
    else if (drag_ == Drag::Pan && height() > 0)
        moveCamera(panned(camera_, -double(moved.x()) / height(), double(moved.y()) / height()));
}

// The release of any button ends the drag, even if another is still held.
void ModelView::mouseReleaseEvent(QMouseEvent* event) {
    drag_ = Drag::None;
    event->accept();
}

void ModelView::wheelEvent(QWheelEvent* event) {
    // Qt reports 120 for one notch of a common wheel. Finer devices send less, so steps may be a
    // fraction: 60 gives half a step and a factor of about 0.92.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0 || width() <= 0 || height() <= 0) return;
    const QPointF at = event->position();
    // The pointer is given in -1 to 1 across the picture with y upward: in 800 by 600, the point
    // (600, 150) becomes (0.5, 0.5).
    moveCamera(zoomedToward(camera_, aspect(), 2 * at.x() / width() - 1, 1 - 2 * at.y() / height(), std::pow(kZoomPerStep, steps)));
    event->accept();
}

// The keys of the named views are those of the number pad's views in 3D programs.
void ModelView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_F:
        case Qt::Key_Home: frameAll(); break;
        case Qt::Key_1: showNamedView(CameraView::Front); break;
        case Qt::Key_3: showNamedView(CameraView::Side); break;
        case Qt::Key_7: showNamedView(CameraView::Top); break;
        case Qt::Key_5: showNamedView(CameraView::ThreeQuarter); break;
        // Returns before the accept below, so that a key the view does not use can go on to the
        // parent widget.
        default: QOpenGLWidget::keyPressEvent(event); return;
    }
    event->accept();
}

}  // namespace marlquin::view3d
