#shader vertex
#version 330 core
// The quad vertex of the textured shader; the opacity and colour factor apply to water too.
layout(location = 0) in vec4 position;
layout(location = 1) in vec2 texCoord;
layout(location = 2) in float alpha;
layout(location = 3) in vec3 colour;

uniform mat4 u_MVP;

out vec2 v_TexCoord;
out float v_Alpha;
out vec3 v_Colour;

void main()
{
    gl_Position = u_MVP * position;
    v_TexCoord = texCoord;
    v_Alpha = alpha;
    v_Colour = colour;
}

#shader fragment
#version 330 core
layout(location = 0) out vec4 fragColour;

in vec2 v_TexCoord;
in float v_Alpha;
in vec3 v_Colour;

uniform sampler2D u_Texture;              // the water picture, unit 0
uniform sampler2D u_Texture_displacement; // noise in red and green, unit 1
uniform float timedelta;                  // the water clock, about 0 to 3.14 and on
uniform float u_Amplitude;                // how far the picture moves, in texture units
uniform float u_Frequency;                // waves across the quad's width
uniform float u_Noise;                    // share of the displacement noise in the movement
uniform float u_Height;                   // how much more the top of the quad moves than the bottom
uniform float u_Speed;                    // time scale of waves and noise

void main()
{
    float t = timedelta * u_Speed;
    // The noise drifts slowly across the quad; fract keeps it inside the clamped texture.
    vec2 noiseAt = fract(v_TexCoord + vec2(0.05, 0.03) * t);
    vec2 noise = texture(u_Texture_displacement, noiseAt).rg * 2.0 - 1.0;
    float wave = sin(v_TexCoord.x * u_Frequency + t * 6.2831853);
    float weight = max(0.0, 1.0 + u_Height * (2.0 * v_TexCoord.y - 1.0));
    vec2 offset = vec2(noise.x * u_Noise, wave + noise.y * u_Noise) * u_Amplitude * weight;
    vec4 texel = texture(u_Texture, clamp(v_TexCoord + offset, 0.0, 1.0));
    fragColour = vec4(texel.rgb * v_Colour, texel.a * v_Alpha);
}
