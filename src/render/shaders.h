/*
 * Holds the bodies of two vertex and fragment pairs, without a version line because Shader adds it
 * when compiling. Both vertex shaders read mesh data from the low locations and per-instance data
 * from location 2 on, in the order the instance structs lie in memory. Both fragment shaders clamp
 * the colour and gamma-encode it.
 */
#pragma once
// The renderer's shader sources: one lit shader for every shape, and one for
// soft round sprites (particles and the blob shadows under bodies).

#include <string_view>

namespace render::shaders {

// With a scale of 2 along x, a normal's x is divided by 4 and then doubled by the model matrix,
// which leaves the needed 1/2. The lower bound avoids dividing by zero for a shape scaled flat.
inline constexpr std::string_view kShapeVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec4 aColour;
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec4 vColour;
void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  // Normals of a scaled shape: the model's rotation applied to the normal
  // divided by the squared scale of each axis.
  vec3 squaredScale = vec3(dot(aModel0.xyz, aModel0.xyz), dot(aModel1.xyz, aModel1.xyz), dot(aModel2.xyz, aModel2.xyz));
  vNormal = mat3(model) * (aNormal / max(squaredScale, vec3(1e-8)));
  vColour = aColour;
  gl_Position = uViewProjection * model * vec4(aPosition, 1.0);
}
)";

// The sun direction points the way the light travels, hence the minus. Faces turned away get the
// ambient light alone. A lit value of 0.5 is written as about 0.73; alpha is not encoded.
inline constexpr std::string_view kShapeFragment = R"(
in vec3 vNormal;
in vec4 vColour;
uniform vec3 uSunDirection;
uniform vec3 uSunColour;
uniform vec3 uAmbient;
layout(location = 0) out vec4 fragColour;
void main() {
  float facing = max(dot(normalize(vNormal), -uSunDirection), 0.0);
  vec3 lit = clamp(vColour.rgb * (uAmbient + uSunColour * facing), 0.0, 1.0);
  fragColour = vec4(pow(lit, vec3(1.0 / 2.2)), vColour.a);
}
)";

inline constexpr std::string_view kSpriteVertex = R"(
layout(location = 0) in vec3 aCorner;
layout(location = 2) in vec4 aCentreSize;
layout(location = 3) in vec4 aColour;
uniform mat4 uViewProjection;
uniform vec3 uAxisX;
uniform vec3 uAxisY;
out vec2 vCorner;
out vec4 vColour;
void main() {
  vec3 world = aCentreSize.xyz + (aCorner.x * uAxisX + aCorner.y * uAxisY) * aCentreSize.w;
  vCorner = aCorner.xy * 2.0;
  vColour = aColour;
  gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// With a soft edge of 0.6 the sprite is solid out to 0.4 and fades to nothing at 1, so the quad's
// corners vanish and it looks round. The soft edge must be above 0, as smoothstep needs two
// different edges.
inline constexpr std::string_view kSpriteFragment = R"(
in vec2 vCorner;
in vec4 vColour;
uniform float uSoftEdge;
layout(location = 0) out vec4 fragColour;
void main() {
  float edge = 1.0 - smoothstep(1.0 - uSoftEdge, 1.0, length(vCorner));
  fragColour = vec4(pow(clamp(vColour.rgb, 0.0, 1.0), vec3(1.0 / 2.2)), vColour.a * edge);
}
)";

}  // namespace render::shaders
